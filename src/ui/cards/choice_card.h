#pragma once
// ChoiceCard: the HUD's persistent card of the two records the session owns beside the
// offer: the wait for a late passenger (with the no-show cancel chip once cancelling is
// possible) and the cash collection (with the confirm chip). While a record is bound it
// rebuilds its view from the session every frame. A chip answers through the centre while
// the record is live there, and asks the session itself otherwise.
//
// Its view records and texts are shared with the phone's rides app.

#include <memory>
#include <string>

#include "src/core/tariff_config.h"
#include "src/ui/cards/notification_card.h"

namespace korvane {

class ChoiceCard : public NotificationCard {
public:
    static constexpr const char* NODE_NAME = "ChoiceCard";
    enum class Mode { NONE, WAIT, CASH };

    // What the card (or the phone) shows of a wait or a cash collection.
    struct View {
        std::string title;
        bool paying = false;
        bool can_cancel = false;
        std::string cancel_text;
        std::string fee_text;
        double seconds = 0.0;
        std::string value;
        double ratio = 0.0;
        std::string card_title;
    };

    ChoiceCard();
    ~ChoiceCard() override;

    Mode mode = Mode::NONE;
    // Kept beside the offer card's; the choice card reads no key itself.
    bool own_key = true;
    kv::Button* cancel_button = nullptr;
    kv::Button* cash_button = nullptr;

    void show_wait(const View& view);
    void show_cash(const View& view);
    // Mode NONE, record forgotten, hidden at once.
    void hide_card();
    bool is_showing() const { return visible() && mode != Mode::NONE; }
    bool is_paying() const { return is_showing() && paying_; }
    void leave() override;
    // Answers as the chip with that id ("cancel" or "confirm_cash") would.
    void press(const std::string& action_id);

    // --- texts and views ---
    static std::string cancel_text(bool pad);
    static std::string cash_text(bool pad);
    static std::string fee_text(int64_t amount);
    // "12 s", the seconds rounded up, never below 0.
    static std::string seconds_text(double seconds);
    // A missing tariff counts as the tariff's defaults.
    static View wait_view(const TariffConfig* tariff, double seconds_left_free, bool paying, double waited_s,
                          bool can_cancel, bool pad);
    static View cash_view(double seconds_left, bool pad);

    kv::Signal<> cancel_pressed;

protected:
    void refresh_content_() override;
    void rebuild_actions_() override {}
    bool wants_updates_() const override { return note != nullptr && mode != Mode::NONE; }
    void update_(double delta) override;

private:
    // Rebuilds the view of the bound record from the session.
    void rebuild_from_session_();
    bool show_common_(const View& view, bool paying, Mode new_mode);
    void finish_(bool appearing, bool paying);

    bool paying_ = false;
};

} // namespace korvane
