#pragma once
// UiKit: the shared toolbox of every screen. Builders of the few widget shapes the
// interface is made of, focus-chain and sound wiring, the two input tests every screen
// needs, key and pad glyphs for hints, and the French formatting of numbers, times,
// distances and penalties (groups of three digits split by U+00A0, a decimal comma).
// All static. Builders return the new control for the caller to add to its tree; every
// built control lets the pointer pass through unless said otherwise.
//
// Seams: the interface hub is not built yet. Until it installs its theme and insets
// sources (set_theme_source, set_insets_source), make_theme() gives a plain theme and
// insets_of() no insets; gamepad_active() asks the pad counter the device tracker installs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/spacer.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_types.h"
#include "engine/ui/v_box.h"
#include "src/ui/kit/insets.h"

namespace kv {
class ColorRect;
} // namespace kv

namespace korvane {

struct BrandConfig;
class Tokens;

class UiKit {
public:
    static constexpr const char* NO_BREAK_SPACE = "\u00a0";
    static constexpr const char* THOUSANDS_SEP = NO_BREAK_SPACE;
    static constexpr const char* META_SOUNDS_WIRED = "ui_sounds_wired";
    static constexpr const char* META_ENTRY_ID = "entry_id";
    static constexpr const char* ENTRY_NAME_FORMAT = "Entry_%s";
    static constexpr const char* ACCENT_BAR = "AccentBar";
    // Style variation names of the brand theme.
    static constexpr const char* LABEL_BODY = "LABEL_BODY";
    static constexpr const char* PANEL_SURFACE = "PANEL_SURFACE";
    static constexpr const char* PANEL_RAISED = "PANEL_RAISED";
    static constexpr const char* BUTTON_LIST = "BUTTON_LIST";
    static constexpr const char* BAR_THIN = "BAR_THIN";
    static constexpr const char* BAR_URGENT = "BAR_URGENT";
    static constexpr int KEY_BACKSPACE = 42; // physical key (scancode)

    // --- brand and theme ---
    static const BrandConfig& brand();
    static std::shared_ptr<kv::Theme> make_theme();
    static Insets insets_of(const kv::Node* node);
    static void set_theme_source(std::function<std::shared_ptr<kv::Theme>()> source);
    static void set_insets_source(std::function<Insets(const kv::Node*)> source);

    // The tokens that apply to the node: the hub's for the node's view, else the brand's
    // defaults (720 px, no text scale). The record is the hub's own (the defaults are made
    // again at every call without a hub): keep a copy to hold it across a change of tokens.
    static const Tokens& tokens_of(const kv::Node* node);
    // Calls `restyle` at every tokens change of the hub for as long as `owner` lives; nothing
    // without a hub.
    static void on_tokens_changed(kv::Node* owner, std::function<void()> restyle);
    // Calls `relayout` at every change of the hub's tokens or safe-area insets for as long
    // as `owner` lives; nothing without a hub.
    static void on_tokens_or_insets_changed(kv::Node* owner, const std::function<void()>& relayout);

    // --- builders ---
    static std::unique_ptr<kv::Label> label(const std::string& text, std::string_view variation = {},
                                            kv::HAlign align = kv::HAlign::LEFT, bool wrap = false);
    static std::unique_ptr<kv::VBox> vbox(int separation = 8);
    static std::unique_ptr<kv::HBox> hbox(int separation = 8);
    static std::unique_ptr<kv::Panel> panel(std::string_view variation = PANEL_SURFACE);
    static std::unique_ptr<kv::Button> button(const std::string& text, std::string_view variation = BUTTON_LIST);
    static std::unique_ptr<kv::Button> list_entry(const std::string& id, const std::string& text, const Tokens& tokens);
    static void size_list_entry(kv::Button* entry, const Tokens& tokens);
    // The smallest side of a target under `node`: the tokens' own, and on a phone no less than
    // the touch minimum of the height of the window the node is shown in (a phone's window
    // can be taller than the height the main window's tokens are built for).
    static float target_min_px(const kv::Node* node, const Tokens& tokens);
    // The entry of `id` in a list of (id, entry) pairs; null when there is none.
    static kv::Button* find_list_entry(const std::vector<std::pair<std::string, kv::Button*>>& entries,
                                       std::string_view id);
    static std::unique_ptr<kv::ProgressBar> bar(bool thin_urgent);
    static std::unique_ptr<kv::Spacer> spacer(float min_w = 0.f, float min_h = 0.f, bool expand = false);
    static std::unique_ptr<kv::Panel> avatar(const std::string& name, float diameter = 52.f);

    // --- full-screen screens ---
    // The screen's colour over the whole screen ("Backdrop"), added to `parent`; it stops the
    // pointer or lets it pass as `mouse` says.
    static kv::ColorRect* add_backdrop(kv::Node* parent, kv::MouseFilter mouse);
    // The frame the screen's content stands in ("SafeFrame"), added to `parent` over the
    // whole screen and letting the pointer pass; fit_safe_frame keeps it to the safe area.
    static kv::Control* add_safe_frame(kv::Node* parent);
    // Sets the frame's offsets to the insets; returns the room inside them on a screen of
    // `screen`.
    static glm::vec2 fit_safe_frame(kv::Control* frame, const Insets& in, glm::vec2 screen);
    // Places a menu's column at the left of the safe frame `frame_w` wide, `pad` in from its
    // edges and a share of its width wide; returns the column's width.
    static float place_menu_column(kv::Control* column, float frame_w, float pad);

    // --- focus and sounds ---
    static void wire_list_focus(const std::vector<kv::Button*>& buttons);
    static void wire_sounds(kv::Control* control, bool press = true);

    // --- input tests ---
    static bool is_back_event(const kv::InputEvent& event);
    static bool accept_presses_focus(const kv::InputEvent& event, kv::Control* scope);

    // --- glyphs and hints ---
    static std::string key_glyph(const std::string& action, bool gamepad = false);
    static std::string physical_key_label(int code);
    static std::string hint_text(const std::string& text, const std::string& action, bool gamepad = false);
    static bool gamepad_active();
    static void set_pad_counter(std::function<int()> counter);

    // --- French typography: the interface's one spacing rule ---
    // An ordinary space before ":" and between a number and its unit (km/h, km, m, min, s,
    // FCFA, %) becomes a no-break space (U+00A0). A number is a digit, a "{name}" slot or a
    // "%s"/"%d" slot. Every text of the table follows it; texts put together in code pass
    // through here.
    static std::string french_spacing(std::string_view text);
    // A key hint such as "M : carte" cut before its colon: key "M" and tail ": carte" (the
    // spaces before the colon, ordinary or no-break, belong to neither). Without a colon the
    // key is empty and the tail is the whole text.
    struct KeyHint {
        std::string key;
        std::string tail;
        bool split = false;
    };
    static KeyHint split_key_hint(std::string_view text);
    // The key, a no-break space and the tail (": carte"); the tail alone without a key.
    static std::string join_key_hint(const std::string& key, const std::string& tail);

    // --- French formatting ---
    static std::string format_int(int64_t n);
    static std::string format_time(double seconds);
    static std::string format_distance(double meters);
    static std::string format_decimal(double v, int digits = 1);
    static std::string format_penalty(double v);
};

} // namespace korvane
