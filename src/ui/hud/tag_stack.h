#pragma once
// TagStack: a column of small tags for special states: overtime, the last ride of a service,
// free mode, and the recover hint (which the HUD moves to its right-middle slot). Each tag is
// a PANEL_TAG panel holding one label; a tag that appears pulses to the accent colour. The
// recover hint names the key bound to the "recover" action, not a fixed letter.

#include <memory>
#include <string>

#include "engine/ui/v_box.h"

namespace kv {
class Label;
class Panel;
} // namespace kv

namespace korvane {

class TagStack : public kv::VBox {
public:
    TagStack();

    kv::Panel* overtime_banner = nullptr;
    kv::Panel* last_ride_banner = nullptr;
    kv::Panel* free_tag = nullptr;
    kv::Panel* recover_hint = nullptr;

    void show_free(bool shown);
    void show_overtime(bool shown);
    void show_last_ride(bool shown);
    // The recover tag shows while wished and enabled.
    void show_recover(bool shown);
    void set_recover_enabled(bool enabled);
    // Fits the recover tag's label to the width of the slot it was moved to.
    void fit_recover(float slot_width);
    // Re-texts the recover tag after a key-binding change.
    void refresh_recover_text();
    void restyle();

    // A new recover tag (the HUD element registry's factory).
    static std::unique_ptr<kv::Panel> make_recover_hint();
    // "hud.recover_hint" with the label of the first key bound to "recover" in place of its
    // key; the whole text when no key is bound.
    static std::string recover_text();

    bool is_free_visible() const;
    bool is_last_ride_visible() const;
    bool is_recover_visible() const;

protected:
    void _enter_tree() override;

private:
    void set_tag_(kv::Panel* tag, bool shown);
    kv::Panel* live_recover_() const;
    kv::Label* recover_label_() const;

    std::weak_ptr<void> recover_alive_;
    float recover_slot_width_ = -1.f; // none given yet
    bool recover_wanted_ = false;
    bool recover_enabled_ = true;
    bool styled_once_ = false;
};

} // namespace korvane
