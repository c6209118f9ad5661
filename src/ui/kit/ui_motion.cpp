/*
 * Builds tweens on a control's position, alpha and colour, with the node's metadata as the only
 * memory between calls. Enter, exit and fade go through begin, which stops the tween stored under
 * META_TWEEN and settles the rest position; they then write a motion record and store their own
 * tween under the same key. The colour pulse has its own pair of keys, so it and a slide can
 * overlap without either stopping the other. Fill and flash store nothing on the node, so a second
 * call does not stop the first.
 */
#include "src/ui/kit/ui_motion.h"

#include "engine/ui/control.h"
#include "engine/ui/tween.h"
#include "src/ui/kit/tokens.h"

namespace korvane {

namespace {

// The offset is from the rest position, with y growing downwards: "top" gives (0, -40), so an
// entering node starts 40 px above its rest and drops into place.
glm::vec2 slide_offset(const std::string& side) {
    const float d = UiMotion::SLIDE_PX;
    if (side == "left") return {-d, 0.f};
    if (side == "top") return {0.f, -d};
    if (side == "bottom") return {0.f, d};
    return {d, 0.f};
}

// Changes the alpha of modulate alone, so a tint on the node keeps its red, green and blue.
void set_alpha(kv::Control* c, float a) {
    glm::vec4 m = c->modulate();
    m.a = a;
    c->set_modulate(m);
}

} // namespace

// The common start: the rest position is the node's, unless a motion still runs (then it
// is stopped without its end step and its stored rest is used). Nothing moves here.
glm::vec2 UiMotion::begin(kv::Control* node) {
    glm::vec2 rest = node->position();
    if (auto* running = node->meta_as<std::shared_ptr<kv::Tween>>(META_TWEEN); running && *running) {
        // A finished tween stays in the metadata, so finding one proves nothing. Only a running
        // one overrides the current position; otherwise a node moved since its last motion takes
        // its new place as the rest.
        if ((*running)->is_running()) {
            (*running)->kill();
            // In mid-slide the position is just a point on the way, say x = 120 for a node that
            // rests at 100. Taking it as the rest would shift the node for good.
            if (auto* stored = node->meta_as<glm::vec2>(META_REST)) rest = *stored;
        }
    }
    node->set_meta(META_REST, rest);
    return rest;
}

void UiMotion::record(kv::Control* node, MotionRecord r) { node->set_meta(META_LAST, std::move(r)); }

std::shared_ptr<kv::Tween> UiMotion::enter(kv::Control* node, const std::string& side, const Tokens& tokens) {
    if (!node) return nullptr;
    // Must come before the node is displaced below, or the offset start would be stored as the
    // rest.
    glm::vec2 rest = begin(node);
    node->show();
    set_alpha(node, 0.f);
    const bool slide = !tokens.reduced_motion;
    auto t = kv::Tween::create(node);
    if (slide) {
        record(node, {"enter", tokens.enter_ms, true});
        node->set_position(rest + slide_offset(side));
        double s = tokens.enter_ms / 1000.0;
        // Parallel, so the slide and the fade share one span instead of following each other.
        t->set_parallel(true).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::OUT);
        t->tween_position(node, rest, s);
        t->tween_alpha(node, 1.f, s);
    } else {
        record(node, {"enter", tokens.fade_ms, false});
        t->tween_alpha(node, 1.f, tokens.fade_ms / 1000.0).set_trans(kv::Trans::LINEAR);
    }
    node->set_meta(META_TWEEN, t);
    return t;
}

std::shared_ptr<kv::Tween> UiMotion::exit(kv::Control* node, const std::string& side, const Tokens& tokens) {
    if (!node) return nullptr;
    glm::vec2 rest = begin(node);
    const bool slide = !tokens.reduced_motion;
    auto t = kv::Tween::create(node);
    if (slide) {
        record(node, {"exit", tokens.exit_ms, true});
        double s = tokens.exit_ms / 1000.0;
        t->set_parallel(true).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::IN);
        t->tween_position(node, rest + slide_offset(side), s);
        t->tween_alpha(node, 0.f, s);
    } else {
        record(node, {"exit", tokens.fade_ms, false});
        t->tween_alpha(node, 0.f, tokens.fade_ms / 1000.0).set_trans(kv::Trans::LINEAR);
    }
    // A node freed meanwhile is left alone.
    t->finished.connect([node, rest, token = node->lifetime().token()] {
        if (token.expired()) return;
        // Hidden before it is moved back, so the jump is not seen, and the next motion reads the
        // true rest. If a new motion cuts the exit short, this step does not run and the node
        // stays shown.
        node->hide();
        node->set_position(rest);
    });
    node->set_meta(META_TWEEN, t);
    return t;
}

// Leaves the visibility flag alone: a fade to 0 ends with a transparent node that is still shown,
// unlike exit.
std::shared_ptr<kv::Tween> UiMotion::fade(kv::Control* node, float to_alpha, const Tokens& tokens) {
    if (!node) return nullptr;
    begin(node);
    int ms = tokens.reduced_motion ? tokens.fade_ms : tokens.exit_ms;
    record(node, {"fade", ms, false});
    auto t = kv::Tween::create(node);
    t->tween_alpha(node, to_alpha, ms / 1000.0).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::IN_OUT);
    node->set_meta(META_TWEEN, t);
    return t;
}

std::shared_ptr<kv::Tween> UiMotion::fill(kv::Node* owner, std::function<float()> get, std::function<void(float)> set,
                                          float to, double seconds, double delay, const Tokens& tokens) {
    auto t = kv::Tween::create(owner);
    if (tokens.reduced_motion) {
        // The delay is dropped along with the duration, so fills meant to follow one another no
        // longer wait.
        t->tween_float(std::move(get), std::move(set), to, 0.0);
    } else {
        t->tween_float(std::move(get), std::move(set), to, seconds).set_delay(delay).set_trans(kv::Trans::LINEAR);
    }
    return t;
}

std::shared_ptr<kv::Tween> UiMotion::flash(const std::vector<kv::Control*>& strips, float peak, double seconds,
                                           const Tokens& tokens) {
    if (strips.empty()) return nullptr;
    double s = tokens.reduced_motion ? tokens.fade_ms / 1000.0 : seconds;
    auto t = kv::Tween::create(strips.front());
    t->set_parallel(true).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::OUT);
    for (kv::Control* strip : strips) {
        if (!strip) continue;
        // The peak is set at once and only the fall to 0 is animated, over the same time for each
        // strip.
        set_alpha(strip, peak);
        t->tween_alpha(strip, 0.f, s);
    }
    return t;
}

void UiMotion::pulse_color(kv::Control* node, const glm::vec4& color, const Tokens& /*tokens*/) {
    if (!node) return;
    glm::vec4 base = node->self_modulate();
    if (auto* running = node->meta_as<std::shared_ptr<kv::Tween>>(META_PULSE); running && *running) {
        if ((*running)->is_running()) {
            (*running)->kill();
            // During a pulse the colour is a blend, so the stored base is used; otherwise repeated
            // pulses would drift towards the pulse colour.
            if (auto* stored = node->meta_as<glm::vec4>(META_PULSE_BASE)) base = *stored;
        }
    }
    node->set_meta(META_PULSE_BASE, base);
    // The alpha of `color` is ignored: the pulse keeps the node's own opacity.
    glm::vec4 peak(color.r, color.g, color.b, base.a);
    auto get = [node] { return node->self_modulate(); };
    auto set = [node](glm::vec4 v) { node->set_self_modulate(v); };
    auto t = kv::Tween::create(node);
    double half = PULSE_S / 2.0;
    // Two halves of 0.2 s each, out to the peak and back to the base.
    t->tween_value<glm::vec4>(get, set, peak, half).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::OUT);
    t->tween_value<glm::vec4>(get, set, base, half).set_trans(kv::Trans::QUAD).set_ease(kv::Ease::IN);
    node->set_meta(META_PULSE, t);
}

MotionRecord UiMotion::last(const kv::Control* node) {
    if (!node) return {};
    if (auto* r = node->meta_as<MotionRecord>(META_LAST)) return *r;
    return {};
}

// Only writes a record, with no duration and no slide; a running tween and the node's look are
// left as they are.
void UiMotion::instant(kv::Control* node, const std::string& kind) {
    if (node) record(node, {kind, 0, false});
}

} // namespace korvane
