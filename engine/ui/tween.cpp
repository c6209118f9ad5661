/*
 * Plays timed changes as a list of steps, each holding tracks that run side by side. The building
 * calls append tracks through add(), which decides whether a track joins the last step or opens a
 * new one; step() then moves time on, reads start values, applies eased progress and carries
 * surplus time into the next step. For an owner inside a tree, a connection to the frame signal
 * drives step() and keeps the tween alive; otherwise the caller must hold the tween and step it.
 * Controls are reached through lifetime tokens, so a track whose control is gone takes its time
 * but changes nothing.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"

namespace kv {

// `in` is the basic curve; OUT is that curve mirrored, and IN_OUT joins two half-size copies. For
// QUAD at t = 0.25, IN gives 0.0625, OUT 1 - 0.5625 = 0.4375 and IN_OUT 0.25 * 0.5 = 0.125. Each
// form starts at 0 and ends at 1.
float ease_value(float t, Trans trans, Ease ease) {
    t = std::clamp(t, 0.f, 1.f);
    auto in = [trans](float x) {
        switch (trans) {
        case Trans::LINEAR:
            return x;
        case Trans::QUAD:
            return x * x;
        case Trans::CUBIC:
            return x * x * x;
        }
        return x;
    };
    if (trans == Trans::LINEAR) return t;
    switch (ease) {
    case Ease::IN:
        return in(t);
    case Ease::OUT:
        return 1.f - in(1.f - t);
    case Ease::IN_OUT:
        return t < 0.5f ? in(2.f * t) * 0.5f : 1.f - in(2.f - 2.f * t) * 0.5f;
    }
    return t;
}

// The delay counts from the start of the track's step and lengthens that step. Negative and
// non-finite values become 0.
Tweener& Tweener::set_delay(double s) {
    delay_ = std::isfinite(s) ? std::max(s, 0.0) : 0.0;
    return *this;
}
Tweener& Tweener::set_trans(Trans t) {
    trans_ = t;
    return *this;
}
Tweener& Tweener::set_ease(Ease e) {
    ease_ = e;
    return *this;
}

std::shared_ptr<Tween> Tween::create_manual() { return std::shared_ptr<Tween>(new Tween()); }

std::shared_ptr<Tween> Tween::create(Node* owner) {
    // attach() calls shared_from_this(), so the tween must already be owned by a shared_ptr at
    // that point.
    std::shared_ptr<Tween> t(new Tween());
    if (owner) t->attach(owner);
    return t;
}

Tween::~Tween() { frame_connection_.disconnect(); }

void Tween::attach(Node* owner) {
    owner_token_ = owner->lifetime().token();
    SceneTree* tree = owner->tree();
    // The tree is looked up only here: an owner that enters one later does not start the tween.
    if (!tree) return;
    last_game_time_ = tree->game_time();
    last_real_time_ = tree->real_time();
    // The connection holds the tween alive until it ends or its owner dies.
    std::shared_ptr<Tween> self = shared_from_this();
    frame_connection_ = tree->process_frame_started.connect(owner->lifetime(), [self, tree] {
        double game = tree->game_time() - self->last_game_time_;
        double real = tree->real_time() - self->last_real_time_;
        // Both clocks are noted before the early returns, so the time of a pause is not handed
        // over in one jump afterwards.
        self->last_game_time_ = tree->game_time();
        self->last_real_time_ = tree->real_time();
        if (!self->is_running()) {
            self->frame_connection_.disconnect();
            return;
        }
        if (tree->paused()) {
            if (!self->run_while_paused_) return;
            // During a pause the scaled real time stands in for the game delta: 0.02 real seconds
            // at a time scale of 0.5 move the tween by 0.01.
            game = real * tree->time_scale();
        }
        if (!self->step(game)) self->frame_connection_.disconnect();
    });
}

Tween& Tween::set_parallel(bool on) {
    parallel_all_ = on;
    return *this;
}
Tween& Tween::parallel() {
    join_next_ = true;
    return *this;
}
Tween& Tween::chain() {
    join_next_ = false;
    parallel_all_ = false;
    return *this;
}
Tween& Tween::set_trans(Trans t) {
    trans_ = t;
    return *this;
}
Tween& Tween::set_ease(Ease e) {
    ease_ = e;
    return *this;
}
Tween& Tween::set_run_while_paused(bool on) {
    run_while_paused_ = on;
    return *this;
}

// A track joins the last step only while that step has not been passed; after the last step is
// done it opens a new one. parallel() is used up by one track, set_parallel() stays. Chain
// settings on the returned reference at once, as adding another track to the same step can move
// it.
Tweener& Tween::add(double seconds) {
    bool join = (join_next_ || parallel_all_) && !steps_.empty() && current_ < steps_.size();
    if (!join) steps_.emplace_back();
    join_next_ = false;
    Tweener& tw = steps_.back().emplace_back();
    tw.duration_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    tw.trans_ = trans_;
    tw.ease_ = ease_;
    return tw;
}

// `from` is fixed when the track is built, unlike tween_value(), which reads it when the track
// starts.
Tweener& Tween::tween_method(std::function<void(float)> set, float from, float to, double seconds) {
    Tweener& tw = add(seconds);
    tw.apply_ = [set = std::move(set), from, to](float k) { set(from + (to - from) * k); };
    return tw;
}

namespace {
// A setter that does nothing once the control is gone.
template <class Fn> auto guarded(Control* c, Fn fn) {
    return [c, token = c->lifetime().token(), fn](auto v) {
        if (!token.expired()) fn(c, v);
    };
}
// Gives a default-constructed value once the control is gone; the guarded setter then keeps it
// from being used.
template <class Fn> auto guarded_get(Control* c, Fn fn) {
    return [c, token = c->lifetime().token(), fn] { return token.expired() ? decltype(fn(c))() : fn(c); };
}
} // namespace

Tweener& Tween::tween_position(Control* c, glm::vec2 to, double seconds) {
    return tween_value<glm::vec2>(guarded_get(c, [](Control* k) { return k->position(); }),
                                  guarded(c, [](Control* k, glm::vec2 v) { k->set_position(v); }), to, seconds);
}

Tweener& Tween::tween_size(Control* c, glm::vec2 to, double seconds) {
    return tween_value<glm::vec2>(guarded_get(c, [](Control* k) { return k->size(); }),
                                  guarded(c, [](Control* k, glm::vec2 v) { k->set_size(v); }), to, seconds);
}

Tweener& Tween::tween_scale(Control* c, glm::vec2 to, double seconds) {
    return tween_value<glm::vec2>(guarded_get(c, [](Control* k) { return k->scale(); }),
                                  guarded(c, [](Control* k, glm::vec2 v) { k->set_scale(v); }), to, seconds);
}

Tweener& Tween::tween_modulate(Control* c, glm::vec4 to, double seconds) {
    return tween_value<glm::vec4>(guarded_get(c, [](Control* k) { return k->modulate(); }),
                                  guarded(c, [](Control* k, glm::vec4 v) { k->set_modulate(v); }), to, seconds);
}

Tweener& Tween::tween_alpha(Control* c, float to, double seconds) {
    return tween_value<float>(guarded_get(c, [](Control* k) { return k->modulate().a; }),
                              guarded(c,
                                      [](Control* k, float a) {
                                          // Reads the whole colour afresh each time, so changes
                                          // made to red, green and blue meanwhile are kept.
                                          glm::vec4 m = k->modulate();
                                          m.a = a;
                                          k->set_modulate(m);
                                      }),
                              to, seconds);
}

Tweener& Tween::tween_interval(double seconds) { return add(seconds); }

// With no duration, the track is complete the first time step() reaches it, so the function runs
// once, after any delay.
Tweener& Tween::tween_callback(std::function<void()> fn) {
    Tweener& tw = add(0.0);
    tw.callback_ = std::move(fn);
    return tw;
}

double Tween::step_length(const std::vector<Tweener>& s) {
    double len = 0.0;
    for (const Tweener& t : s)
        len = std::max(len, t.delay_ + t.duration_);
    return len;
}

double Tween::total_duration() const {
    double total = 0.0;
    for (const auto& s : steps_)
        total += step_length(s);
    return total;
}

// Surplus time flows on within one call: with steps of 0.2 s and 0.3 s, step(0.25) completes the
// first and puts 0.05 s into the second. A negative or non-finite delta counts as 0, which can
// still start tracks that are due.
bool Tween::step(double delta) {
    if (!is_running()) return false;
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    std::weak_ptr<Tween> alive = weak_from_this();
    elapsed_ += delta;
    double left = delta;
    while (current_ < steps_.size()) {
        step_time_ += left;
        left = 0.0;
        std::vector<Tweener>& s = steps_[current_];
        for (size_t i = 0; i < s.size(); ++i) {
            Tweener& tw = s[i];
            if (tw.done_ || step_time_ < tw.delay_) continue;
            // The start value is read once the track's own delay has run out, not at the beginning
            // of the step.
            if (!tw.started_) {
                tw.started_ = true;
                if (tw.start_) tw.start_();
            }
            double local = step_time_ - tw.delay_;
            // Capping at 1 makes the last call apply the exact end of the curve, however far the
            // frame overshoots.
            float k = tw.duration_ > 0.0 ? float(std::min(local / tw.duration_, 1.0)) : 1.f;
            if (tw.apply_) tw.apply_(ease_value(k, tw.trans_, tw.ease_));
            if (k >= 1.f) {
                tw.done_ = true;
                if (tw.callback_) tw.callback_();
            }
            if (killed_) return false; // a callback killed the tween
            (void)alive;
        }
        double len = step_length(s);
        if (step_time_ < len) return true;
        left = step_time_ - len;
        step_time_ = 0.0;
        ++current_;
    }
    // Set before the signal, so listeners already see the tween as finished.
    finished_ = true;
    finished.emit();
    return false;
}

void Tween::kill() {
    killed_ = true;
    frame_connection_.disconnect();
}

} // namespace kv
