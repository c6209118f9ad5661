#pragma once
// ResultCard: the outcome of a completed ride, shown for a few seconds in the HUD's left
// panel slot: the stars filling up, the rating line, the total, the money rows, the rating
// penalties, the passenger's parting quote and a countdown bar. It closes itself after 4 s,
// or earlier on a click, a touch or (after a short grace) the accept key; every way of
// closing tells the session that the result was seen, which lets the next offer come.
//
// The panel keeps within a tenth of the screen's area: when the content is too tall for
// that, parts are hidden in a fixed order (the quote, the penalties, the provider rows from
// the last, then the note rows); the money rows never drop. The total and the stars turn
// from side by side to stacked when their texts do not fit the width.
//
// Node names are fixed (the harness and the input driver look them up):
//   ResultCard > ResultPanel > Column > StarsRow (Stars, StarsLine), TotalRow (TotalLabel,
//   Total), Rows (Row...), Penalties, Quote, Countdown
//
// Index of the implementation:
//   result_card.cpp       parts, showing and closing, per-frame work, input, layout and fit
//   result_card_rows.cpp  the rows, the quote key and the money text (static)

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/render/rect2.h"
#include "engine/ui/control.h"
#include "src/core/tunables.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"

namespace kv {
class GridContainer;
class Label;
class Panel;
class ProgressBar;
class SceneRegistry;
class Tween;
class VBox;
} // namespace kv

namespace korvane {

struct RideOffer;
struct RideResult;
class StarRow;
class Tokens;

class ResultCard : public kv::Control {
public:
    static constexpr const char* NODE_NAME = "ResultCard";
    static constexpr const char* SCENE_PATH = "scenes/result_card";
    static constexpr double KEY_GRACE_S = 0.7;
    static constexpr double MIN_PENALTY_SHOWN = 0.005;
    static constexpr const char* ROW_MONEY = "money";
    static constexpr const char* ROW_NOTE = "note";
    static constexpr const char* ROW_PROVIDER = "provider";
    static constexpr double STARS_FILL_S_PER_STAR = 0.12;
    static constexpr double STARS_FILL_DELAY_S = 0.25;
    static constexpr double STARS_FILL_EXTRA_S = 0.1;
    static constexpr double AUTO_S = Tunables::RESULT_CARD_AUTO_S;
    static constexpr double BAR_PX = UiTunables::RESULT_BAR_PX;
    static constexpr double PANEL_MAX_SHARE = UiTunables::RESULT_PANEL_MAX_SHARE;
    static constexpr int STACK_EXTRA_LINES = UiTunables::RESULT_STACK_EXTRA_LINES;
    static constexpr float FIT_SLACK_PX = 0.5f;

    // One line of the card (also read by the phone's rides app).
    struct Row {
        std::string label;
        std::string value;
        std::string kind = ROW_MONEY;
        bool muted = false;
        bool danger = false;
        bool operator==(const Row&) const = default;
    };
    // Rows that another part adds for a result; kept by weak reference, so a provider whose
    // owner let it go is skipped.
    using RowProvider = std::function<std::vector<Row>(const RideResult&)>;

    ResultCard();
    ~ResultCard() override;

    // Registers scenes/result_card.
    static void register_scene(kv::SceneRegistry& registry);

    // Whether the card takes the accept key itself; the HUD clears it and routes the key.
    bool own_key = true;

    // Shows a result (null is ignored); a new result replaces the one showing.
    void show_result(std::shared_ptr<const RideResult> result, std::shared_ptr<const RideOffer> offer = nullptr);
    // Hidden and still, without telling the session.
    void hide_result();
    // When showing: hides, emits `dismissed`, then tells the session the result was seen.
    void dismiss();
    bool is_showing() const { return active_; }
    bool is_key_grace_over() const { return active_ && elapsed_ >= KEY_GRACE_S; }
    // The panel's rectangle on screen while showing, else an empty rectangle.
    kv::Rect2 panel_rect() const;
    double elapsed_s() const { return elapsed_; }

    // --- rows (also used by the phone) ---
    static std::vector<Row> rows_for(const RideResult& result, const RideOffer* offer = nullptr);
    static std::string money_text(int64_t amount);
    // The text key of the passenger's parting quote ("dropoff.good.02").
    static std::string quote_key(const RideResult& result);
    // Adds a provider once; null is ignored.
    static void register_row_provider(const std::shared_ptr<const RowProvider>& provider);
    static void clear_row_providers();

    // --- queries for the harness ---
    // Label and value of every visible row.
    std::vector<Row> shown_rows() const;
    MotionRecord last_motion() const;
    // Fits the panel again to the current view (the HUD calls it after moving the slot).
    void fit();

    kv::Signal<> dismissed;

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _unhandled_input(const kv::InputEvent& event) override;
    void _resized() override;

private:
    void build_();
    void restyle_();
    void populate_();
    void stop_motions_();
    void animate_in_();
    void say_quote_();
    void on_panel_input_(const kv::InputEvent& event);
    Tokens tokens_() const;
    kv::Rect2 slot_rect_() const;
    float height_cap_(float panel_w) const;
    float safe_bottom_() const;
    void place_panel_(float width);
    void fit_stacking_(float panel_w);
    static float text_width_(const kv::Label* label);

    kv::Panel* panel_ = nullptr;
    kv::VBox* column_ = nullptr;
    kv::GridContainer* stars_row_ = nullptr;
    StarRow* stars_ = nullptr;
    kv::Label* stars_line_ = nullptr;
    kv::GridContainer* total_row_ = nullptr;
    kv::Label* total_label_ = nullptr;
    kv::Label* total_ = nullptr;
    kv::VBox* rows_ = nullptr;
    kv::GridContainer* penalties_ = nullptr;
    kv::Label* quote_ = nullptr;
    kv::ProgressBar* countdown_ = nullptr;

    std::shared_ptr<const RideResult> result_;
    std::shared_ptr<const RideOffer> offer_;
    bool active_ = false;
    double elapsed_ = 0.0;
    std::shared_ptr<kv::Tween> fade_;
    std::shared_ptr<kv::Tween> fill_;
    // Parts hidden to fit, in the order they go.
    std::vector<kv::Control*> drop_order_;
    bool tokens_connected_ = false;
    bool fitting_ = false;
};

} // namespace korvane
