#pragma once
// StatusLine: the HUD's top-left line with the session clock (a countdown in a timed shift,
// "Service {time}" in a service), the earnings in FCFA and the session's average rating as
// one fractional star, with a thin shift bar under it in timed shifts. The rating group (the
// second separator, the star and the average) shows or hides as a whole when the slot is too
// narrow for the full line. Built in code; restyled at every tokens change of the hub.
//
//   StatusLine (PANEL_SURFACE) > Column > Line > Timer, Separator, Earnings, Separator,
//                                              RatingStar, Rating
//                                       > ShiftBar (BAR_THIN, hidden at first)

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/rect2.h"
#include "engine/ui/panel.h"

namespace kv {
class HBox;
class Label;
class ProgressBar;
} // namespace kv

namespace korvane {

class StarRow;

class StatusLine : public kv::Panel {
public:
    static constexpr double URGENT_TIME_S = 30.0;
    static constexpr float FIT_TOLERANCE_PX = 0.5f;

    StatusLine();

    kv::Label* timer_label = nullptr;
    kv::Label* earnings_label = nullptr;
    StarRow* rating_stars = nullptr;
    kv::Label* rating_label = nullptr;
    kv::ProgressBar* shift_bar = nullptr;

    void set_mode(bool service, bool free);
    void set_enabled(bool enabled);
    void set_slot_width(float width);
    void reset(double total_seconds);
    void show_time_left(double time_left);
    void show_elapsed(double elapsed_s);
    void show_earnings(int64_t total);
    void add_rating(double r);
    void clear_ratings();
    // Restyles from the tokens of the view (also done on entering the tree).
    void restyle();

    // --- queries ---
    std::string timer_text() const;
    glm::vec4 timer_color() const;
    bool is_countdown_visible() const;
    bool is_timer_visible() const;
    bool is_earnings_visible() const;
    bool is_rating_group_visible() const;
    kv::Rect2 timer_rect() const { return global_rect(); }
    double shift_total() const { return shift_total_; }

protected:
    void _enter_tree() override;

private:
    void fit_();
    void show_rating_();
    void apply_visible_();
    std::vector<kv::Control*> rating_group_() const;

    kv::HBox* line_ = nullptr;
    kv::Label* separator_two_ = nullptr;
    float slot_width_ = 0.f;
    double shift_total_;
    long long last_second_ = -1;
    std::vector<double> ratings_;
    bool free_ = false;
    bool enabled_ = true;
    bool styled_once_ = false;
};

} // namespace korvane
