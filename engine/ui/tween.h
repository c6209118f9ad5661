#pragma once
// Tween: timed changes of values. Steps run one after the other; the tracks of one step run
// together (parallel() joins the next track to the previous step, set_parallel(true) joins
// every following one). Each track has its own delay, duration, easing and transition.
// A track reads its start value when its step begins, so chained tracks continue from
// where the previous ones left the value.
//
// A tween made for an owner node is stepped once a frame by the owner's tree (at the start
// of the frame's process pass, before layout) with the game delta; it stands still while
// the tree is paused unless set_run_while_paused(true) (then it counts real time); it dies
// silently with its owner. A manual tween (create_manual, or an owner outside any tree) is
// only moved by step(): tests drive time by hand this way.
//
//   auto t = kv::Tween::create(card);
//   t->tween_position(card, rest, 0.25).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::OUT);
//   t->parallel().tween_alpha(card, 1.f, 0.25);
//   t->tween_callback([] { ... });
//   t->finished.connect([] { ... });

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/signal.h"

namespace kv {

class Control;
class Node;

enum class Trans { LINEAR, QUAD, CUBIC };
enum class Ease { IN, OUT, IN_OUT };

// The eased share of a track's time, t in [0, 1].
float ease_value(float t, Trans trans, Ease ease);

class Tween;

class Tweener {
public:
    Tweener& set_delay(double seconds);
    Tweener& set_trans(Trans t);
    Tweener& set_ease(Ease e);
    double delay() const { return delay_; }
    double duration() const { return duration_; }

private:
    friend class Tween;
    double delay_ = 0.0;
    double duration_ = 0.0;
    Trans trans_ = Trans::LINEAR;
    Ease ease_ = Ease::IN_OUT;
    std::function<void()> start_;
    std::function<void(float)> apply_; // eased progress 0..1
    std::function<void()> callback_;
    bool started_ = false;
    bool done_ = false;
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    static std::shared_ptr<Tween> create(Node* owner);
    static std::shared_ptr<Tween> create_manual();
    ~Tween();

    // --- building ---
    Tween& set_parallel(bool on = true);
    Tween& parallel();
    Tween& chain();
    // Defaults of the tracks added after (each track may change its own).
    Tween& set_trans(Trans t);
    Tween& set_ease(Ease e);
    Tween& set_run_while_paused(bool on);
    bool runs_while_paused() const { return run_while_paused_; }

    template <class T> Tweener& tween_value(std::function<T()> get, std::function<void(T)> set, T to, double seconds) {
        auto from = std::make_shared<T>();
        Tweener& tw = add(seconds);
        tw.start_ = [get, from] { *from = get(); };
        tw.apply_ = [set, from, to](float k) { set(*from + (to - *from) * k); };
        return tw;
    }
    Tweener& tween_float(std::function<float()> get, std::function<void(float)> set, float to, double seconds) {
        return tween_value<float>(std::move(get), std::move(set), to, seconds);
    }
    Tweener& tween_method(std::function<void(float)> set, float from, float to, double seconds);
    Tweener& tween_position(Control* c, glm::vec2 to, double seconds);
    Tweener& tween_size(Control* c, glm::vec2 to, double seconds);
    Tweener& tween_scale(Control* c, glm::vec2 to, double seconds);
    Tweener& tween_modulate(Control* c, glm::vec4 to, double seconds);
    // The alpha of modulate only.
    Tweener& tween_alpha(Control* c, float to, double seconds);
    Tweener& tween_interval(double seconds);
    Tweener& tween_callback(std::function<void()> fn);

    // --- running ---
    // Advances by `delta` seconds; false once finished or killed.
    bool step(double delta);
    // Stops at once: nothing more is applied and `finished` never fires.
    void kill();
    bool is_running() const { return !killed_ && !finished_; }
    bool is_finished() const { return finished_; }
    bool is_killed() const { return killed_; }
    double elapsed() const { return elapsed_; }
    // The whole length: the sum over steps of each step's longest delay + duration.
    double total_duration() const;

    Signal<> finished;

private:
    Tween() = default;
    Tweener& add(double seconds);
    void attach(Node* owner);
    static double step_length(const std::vector<Tweener>& s);

    std::vector<std::vector<Tweener>> steps_;
    size_t current_ = 0;
    double step_time_ = 0.0;
    double elapsed_ = 0.0;
    bool parallel_all_ = false;
    bool join_next_ = false;
    bool run_while_paused_ = false;
    bool killed_ = false;
    bool finished_ = false;
    Trans trans_ = Trans::LINEAR;
    Ease ease_ = Ease::IN_OUT;
    Connection frame_connection_;
    std::weak_ptr<void> owner_token_;
    double last_game_time_ = 0.0, last_real_time_ = 0.0;
};

} // namespace kv
