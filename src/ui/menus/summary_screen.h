#pragma once
// SummaryScreen: the end of every session that has one (scenes/summary, root "Summary"):
// what the session earned and its rides, with "Rejouer" and "Menu". It is a view: it reads
// the session's ShiftSummary and ride results and only announces the player's choice
// (replay_requested, menu_requested); the entry script acts on it.
//
// Nodes: "Backdrop", "SafeFrame"/"Center"/"Body"/{"Columns"/{"Left"/"HeadlineScroll"/
// "Headline", "ColumnGap", "Right"/{"RidesTitle", "RideScroll"/"RideRows", "ButtonsGap",
// "Buttons"/{"ReplayButton", "MenuButton"}}}, "Credits"}. The headline holds "Title",
// "EarningsCaption", "Earnings", the rows, "DistrictsLine", "BestRide", "NoRides" and
// "Section_<n>"; the ride list "RideRow_<n>" or "RidesEmpty".

#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "src/core/ride_result.h"
#include "src/core/shift_summary.h"
#include "src/ui/hub/ui_screen_links.h"

namespace kv {
class Button;
class Label;
class SceneRegistry;
class ScrollContainer;
class VBox;
} // namespace kv

namespace korvane {

class Tokens;

class SummaryScreen : public kv::Control, public SummaryLink {
public:
    static constexpr const char* SCENE_PATH = "scenes/summary";
    static constexpr const char* NODE_NAME = "Summary";
    static constexpr int KEY_PAGE_UP = 75; // physical keys (scancodes)
    static constexpr int KEY_PAGE_DOWN = 78;
    static constexpr float PAGE_SHARE = 0.9f;

    // One line of an extra section.
    struct Row {
        std::string label;
        std::string value;
    };

    SummaryScreen();
    ~SummaryScreen() override;

    static void register_scene(kv::SceneRegistry& registry);

    kv::Signal<>& replay_requested() override { return replay_requested_; }
    kv::Signal<>& menu_requested() override { return menu_requested_; }

    // Shows that session: the rides given, or the session's own results when none are given
    // and the session holds as many as the summary counts.
    void show_summary(const std::shared_ptr<ShiftSummary>& summary,
                      const std::vector<std::shared_ptr<RideResult>>& rides) override;
    void show_summary(const std::shared_ptr<ShiftSummary>& summary) { show_summary(summary, {}); }
    // An extra titled block of rows under the headline, kept until the next show_summary.
    void add_section(const std::string& title_key, const std::vector<Row>& rows);

    // "Dont indemnités d'annulation : 1 500 FCFA" (no-break space between thousands).
    static std::string cancel_fees_line(int64_t fees);
    // Metres as tenths of a kilometre with a decimal comma ("12,3 km"; negative as 0).
    static std::string distance_text(double meters);
    // The districts' names joined with ", " (an id without a name shows as itself).
    static std::string districts_line(const std::vector<std::string>& ids);

    kv::Button* replay_button() const { return replay_; }
    kv::Button* menu_button() const { return menu_; }
    kv::ScrollContainer* ride_scroll() const { return ride_scroll_; }
    kv::Label* credits_label() const { return credits_; }
    const std::string& district_id() const { return district_id_; }
    const std::vector<std::shared_ptr<RideResult>>& rides() const { return rides_; }

protected:
    void _enter_tree() override;
    void _unhandled_input(const kv::InputEvent& event) override;
    void _resized() override;

private:
    struct Section {
        std::string title_key;
        std::vector<Row> rows;
    };
    void build_();
    void layout_();
    void rebuild_();
    void build_headline_();
    void build_section_(const Section& section, size_t index);
    void build_rides_();
    static std::string route_text_(const RideResult& r);
    void wire_focus_();
    bool scroll_by_keys_(const kv::InputEvent& e);
    void focus_later_(kv::Button* button);
    void clear_children_(kv::Control* box);
    const Tokens& tokens_();

    kv::Signal<> replay_requested_;
    kv::Signal<> menu_requested_;
    std::string district_id_;
    std::shared_ptr<ShiftSummary> summary_;
    std::vector<std::shared_ptr<RideResult>> rides_;
    std::vector<Section> sections_;
    bool service_ = false;
    bool chosen_ = false; // replay or menu was pressed for the summary shown
    bool built_ = false;

    kv::Control* backdrop_ = nullptr;
    kv::Control* safe_frame_ = nullptr;
    kv::VBox* body_ = nullptr;
    kv::Control* columns_ = nullptr;
    kv::Control* left_ = nullptr;
    kv::Control* gap_ = nullptr;
    kv::VBox* right_ = nullptr;
    kv::VBox* headline_ = nullptr;
    kv::ScrollContainer* ride_scroll_ = nullptr;
    kv::VBox* ride_rows_ = nullptr;
    kv::Control* buttons_gap_ = nullptr;
    kv::Control* buttons_ = nullptr;
    kv::Button* replay_ = nullptr;
    kv::Button* menu_ = nullptr;
    kv::Label* credits_ = nullptr;
    std::vector<std::unique_ptr<kv::Node>> retired_;
};

} // namespace korvane
