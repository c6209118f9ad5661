#pragma once
// NotificationStack: the HUD's column of notification cards in the top-right slot. It
// mirrors the notification centre's visible records (at most two) as cards, urgent first
// and then newest, right-aligned and stacked from the top 8 px apart (a card too narrow for
// its texts widens to the left, as far as the safe frame lets it); it builds each kind's
// card through a registered builder (the HUD's offer and choice cards) or a plain card, and
// lets cards slide in and out.
//
// Every card sits alone in a slot control that the stack moves. Slots are named
// "NotificationSlot", "NotificationSlot2", ... : the first name that no other slot of the
// stack uses, so every slot has its own name however many cards come and go.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "src/ui/cards/phone_notification.h"

namespace korvane {

class NotificationCard;
class NotificationCenter;

class NotificationStack : public kv::Control {
public:
    static constexpr const char* NODE_NAME = "NotificationStack";
    static constexpr const char* SLOT_NAME = "NotificationSlot";
    // Names the HUD's two persistent, two visible and two exiting cards need.
    static constexpr int SLOT_NAME_COUNT = 6;
    static constexpr float GAP_PX = 8.f;
    static constexpr const char* META_EXIT_WATCHED = "stack_exit_watched";

    // Binds and shows the record's card and returns it, or null for a plain card.
    using Builder = std::function<NotificationCard*(const NotificationRef&)>;

    NotificationStack();
    ~NotificationStack() override;

    // The centre the stack mirrors; the hub's when none was given.
    void set_center(const std::shared_ptr<NotificationCenter>& center);
    std::shared_ptr<NotificationCenter> center() const;

    void register_card_builder(const std::string& kind, Builder builder);
    // Takes a card that lives as long as the stack: marked persistent, hidden and put in a slot.
    NotificationCard* add_persistent(std::unique_ptr<NotificationCard> card);
    // The cards of the visible records in the centre's order (urgent first, then newest).
    std::vector<NotificationCard*> cards() const;
    NotificationCard* card_for(int64_t id) const;
    // No card still leaving and every card fully in.
    bool is_settled() const;
    // The width every card takes at least: 0.3 of the screen, at most the slot's.
    float card_width() const;
    // A card's width: card_width(), or the card's natural width when that is more, up to the
    // room from the stack's right edge to the safe frame's left margin; `top` is how far down
    // the stack the card sits.
    float width_for(NotificationCard& card, float top = 0.f);
    void set_slot_width(float width);
    void set_limit_to_slot(bool limit);
    // "NotificationSlot" for 0, "NotificationSlot<index + 1>" after.
    static std::string slot_name(int index);

    // Mirrors the centre now (also run on every change of the centre).
    void sync();
    // Places the slots now.
    void layout_cards();
    // The height the shown cards take down from the stack's top, gaps included (0 with none).
    float cards_height() const;

    kv::Signal<NotificationRef> card_activated;
    // After every placing of the slots.
    kv::Signal<> cards_laid_out;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _resized() override;

private:
    void connect_center_();
    kv::Control* slot_of_(const NotificationCard* card) const;
    NotificationCard* adopt_(NotificationCard* card, std::unique_ptr<NotificationCard> owned);
    void release_(int64_t id);
    void queue_layout_();
    float screen_width_() const;

    std::weak_ptr<NotificationCenter> center_;
    std::map<std::string, Builder> builders_;
    std::map<int64_t, NotificationCard*> cards_;
    std::set<NotificationCard*> exiting_;
    float slot_width_ = 0.f;
    bool limit_ = false;
    bool layout_queued_ = false;
    kv::Connection center_changed_;
    kv::Connection tokens_changed_;
};

} // namespace korvane
