#pragma once
// NotificationCard: one notification record drawn as a card: an icon, a title, up to two
// lines, a countdown bar and up to two answer chips. The HUD's offer and choice cards build
// on it through its hooks, and the phone's banner uses its narrow form.
//
// Forms (node names are fixed; the harness and the layout checks look them up):
//   normal   NotificationCard > Row > (Icon, Column > (Title, Line1, Line2, CountdownHolder
//            > Countdown, Actions))
//   compact  NotificationCard > Body > (Row > (Icon, Column > texts, Actions), CountdownHolder)
//            for the phone profile and touch play: the chips are square icons beside the
//            texts and the bar runs under the whole card
//   narrow   (compact only, the phone banner) Actions under Row, texts wrapped to two lines
//
// A card answers through the notification centre: its chips, its body (opens the record's
// link, through `activated`) and, for the offer card, the accept key.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/ui/panel.h"
#include "src/ui/cards/phone_notification.h"
#include "src/ui/kit/ui_motion.h"

namespace kv {
class Button;
class HBox;
class Label;
class MarginContainer;
class ProgressBar;
class TextureRect;
class Tween;
class VBox;
} // namespace kv

namespace korvane {

class NotificationCenter;
class Tokens;

class NotificationCard : public kv::Panel {
public:
    static constexpr const char* NODE_NAME = "NotificationCard";
    static constexpr const char* META_PRIMARY = "chip_primary";
    static constexpr const char* META_TEXT = "chip_text";
    static constexpr const char* ACCEPT_ICON = "check";
    static constexpr const char* OTHER_ICON = "nav_close";

    explicit NotificationCard(std::string name = NODE_NAME);
    ~NotificationCard() override;

    // The bound record, or null.
    NotificationRef note;
    // A persistent card is hidden, not freed, after its exit.
    bool persistent = false;
    // The kind whose icon shows while no record is bound.
    std::string default_kind = "info";

    // The centre the card answers through; the hub's when none was given (or it is gone).
    void set_center(const std::shared_ptr<NotificationCenter>& center) { center_ = center; }
    std::shared_ptr<NotificationCenter> center() const;

    virtual void bind(NotificationRef n);
    // Refreshes the content when a record is bound.
    void refresh();
    void set_card_width(float width);
    // The width at which none of the shown texts is cut: every label and chip given its
    // text's whole width on one line (the chips of a row share it equally).
    float natural_width() const { return natural_width(narrow_); }
    // The same in the compact form's wide (false) or narrow (true) arrangement.
    float natural_width(bool narrow) const;
    void set_narrow(bool narrow);
    bool is_narrow() const { return narrow_; }
    bool is_compact() const { return compact_; }
    void fit_height();
    // Hides the second line, then the first, until the card is no taller than max_height;
    // 0 or less only brings back what it hid.
    void limit_height(float max_height);
    void play_enter();
    void play_exit();
    // How the stack lets a card go: plays the exit by default.
    virtual void leave();
    void stop_motion();
    bool is_exiting() const { return exiting_; }

    // A chip (button) with its text and shape; not yet in the tree.
    std::unique_ptr<kv::Button> make_chip(const std::string& text, bool primary);
    void set_chip_text(kv::Button* chip, const std::string& text);

    // (0.3 x width, 0.18 x height) of the screen.
    static glm::vec2 max_size(glm::vec2 screen);
    // The label, a space and the action's glyph in square brackets; the label alone without one.
    static std::string chip_text(const std::string& label, const std::string& input_action, bool gamepad);

    // --- queries for the stack and the harness ---
    float shown_fraction() const;
    bool is_entering() const { return enter_started_; }
    double bar_ratio() const;
    bool bar_is_urgent() const;
    std::vector<kv::Button*> action_buttons() const;
    MotionRecord last_motion() const { return UiMotion::last(this); }

    kv::Signal<> entered;
    kv::Signal<> exited;
    kv::Signal<std::string> action_pressed;
    kv::Signal<NotificationRef> activated;

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _gui_input(const kv::InputEvent& event) override;

    // --- hooks of the offer and choice cards ---
    // After a form switch; refreshes the content by default.
    virtual void rewrite_();
    virtual void refresh_content_();
    virtual void rebuild_actions_();
    // Whether the card wants per-frame updates (while a record is bound).
    virtual bool wants_updates_() const { return note != nullptr; }
    // The per-frame update: the bar.
    virtual void update_(double delta);
    virtual void update_bar_();
    // Answers the bound live record through the centre when it offers the action; false
    // (no record, a record gone, or one without the action) leaves the answer to the caller.
    bool answer_(const std::string& action_id);

    double countdown_left_() const;
    void apply_bar_(double left, double total);
    void show_bar_(bool shown);
    void apply_icon_();
    void set_line_(int index, const std::string& text);
    void sync_processing_();
    void restyle_();
    Tokens tokens_() const;
    bool pad_ = false;

    kv::HBox* row_ = nullptr;
    kv::TextureRect* icon_ = nullptr;
    kv::VBox* column_ = nullptr;
    kv::Label* title_ = nullptr;
    kv::Label* lines_[2] = {nullptr, nullptr};
    kv::MarginContainer* holder_ = nullptr;
    kv::ProgressBar* bar_ = nullptr;
    kv::HBox* actions_ = nullptr;
    kv::VBox* body_ = nullptr;

private:
    void build_();
    void arrange_(bool compact, bool narrow);
    void shape_chip_(kv::Button* chip);
    void restyle_chip_(kv::Button* chip, const Tokens& tokens);
    bool wants_compact_(const Tokens& tokens) const;

    std::weak_ptr<NotificationCenter> center_;
    bool compact_ = false;
    bool narrow_ = false;
    bool width_set_ = false;
    bool enter_started_ = false;
    bool exiting_ = false;
    bool hub_connected_ = false;
    bool lines_hidden_[2] = {false, false};
    std::shared_ptr<kv::Tween> motion_;
};

} // namespace korvane
