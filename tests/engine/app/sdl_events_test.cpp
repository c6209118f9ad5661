/*
 * Feeds hand-built SDL events to a SdlEvents translator and checks the input events, the quit
 * answer and the window notices that come out. translate fills a vector and returns whether the
 * event asks to quit, while notices stay inside the translator until take_notices collects them.
 * The window size and the indices given to fingers are kept there too, so a test that follows a
 * finger must use one translator from start to end.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/platform/sdl_events.h"

using kv::InputEvent;
using kv::SdlEvents;

namespace {
// Translates one event into a fresh vector, so a size check counts what that event alone produced.
// The quit answer is written only when the caller passes a place for it.
std::vector<InputEvent> run(SdlEvents& ev, const SDL_Event& e, bool* quit = nullptr) {
    std::vector<InputEvent> out;
    bool q = ev.translate(e, out);
    if (quit) *quit = q;
    return out;
}
} // namespace

TEST(SdlEvents, KeysComeByScancodeWithRepeatAndModifiers) {
    SdlEvents ev;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    e.key.keysym.sym = SDLK_z; // a French layout: the physical key still counts
    e.key.keysym.mod = KMOD_LSHIFT;
    // SDL's repeat count becomes the echo flag, which tells a held key from a new press.
    e.key.repeat = 1;
    auto out = run(ev, e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEvent::Type::KEY);
    EXPECT_EQ(out[0].code, int(SDL_SCANCODE_W));
    EXPECT_TRUE(out[0].pressed);
    EXPECT_TRUE(out[0].echo);
    EXPECT_EQ(out[0].modifiers, uint32_t(KMOD_LSHIFT));
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    out = run(ev, e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].pressed);
}

TEST(SdlEvents, MouseButtonsWheelAndMotion) {
    SdlEvents ev;
    // SDL numbers the middle button 2 and the right one 3, and here they swap. The side buttons, 4
    // and 5 in SDL, move to 8 and 9, which keeps them apart from the wheel's code 5 below.
    struct Case {
        uint8_t sdl;
        int code;
    };
    for (Case c : {Case{SDL_BUTTON_LEFT, 1}, Case{SDL_BUTTON_RIGHT, 2}, Case{SDL_BUTTON_MIDDLE, 3},
                   Case{SDL_BUTTON_X1, 8}, Case{SDL_BUTTON_X2, 9}}) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = c.sdl;
        e.button.x = 10;
        e.button.y = 20;
        auto out = run(ev, e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].code, c.code);
        EXPECT_TRUE(out[0].pressed);
        EXPECT_FLOAT_EQ(out[0].x, 10.f);
        EXPECT_FLOAT_EQ(out[0].y, 20.f);
    }
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    // A wheel has no held state, so one notch down becomes a press and a release of button 5, both
    // in the same translation. The position comes from the wheel event's own mouse fields.
    w.wheel.y = -1;
    w.wheel.mouseX = 5;
    auto out = run(ev, w);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].code, 5);
    EXPECT_TRUE(out[0].pressed);
    EXPECT_FALSE(out[1].pressed);
    EXPECT_FLOAT_EQ(out[0].x, 5.f);

    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 50;
    // The movement is taken from SDL's relative fields. This is the first motion the translator
    // sees, so there is no earlier position to subtract.
    m.motion.xrel = -3;
    m.motion.yrel = 4;
    out = run(ev, m);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEvent::Type::MOUSE_MOTION);
    EXPECT_FLOAT_EQ(out[0].dx, -3.f);
    EXPECT_FLOAT_EQ(out[0].dy, 4.f);

    m.motion.which = SDL_TOUCH_MOUSEID; // made up from a touch: the touch itself is reported
    EXPECT_TRUE(run(ev, m).empty());
}

TEST(SdlEvents, PadAxesAreNormalisedAndButtonsKeepTheirIndex) {
    // A signed 16-bit axis is lopsided, reaching -32768 but only 32767, yet both ends must give
    // exactly one in size. Half way, 16384 / 32767 is about 0.500015, hence the tolerance.
    EXPECT_FLOAT_EQ(SdlEvents::axis_value(-32768), -1.f);
    EXPECT_FLOAT_EQ(SdlEvents::axis_value(32767), 1.f);
    EXPECT_FLOAT_EQ(SdlEvents::axis_value(0), 0.f);
    EXPECT_NEAR(SdlEvents::axis_value(16384), 0.5f, 1e-4);
    SdlEvents ev;
    SDL_Event a{};
    a.type = SDL_CONTROLLERAXISMOTION;
    a.caxis.which = 3;
    a.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    a.caxis.value = 32767;
    auto out = run(ev, a);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEvent::Type::PAD_AXIS);
    EXPECT_EQ(out[0].code, int(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    EXPECT_FLOAT_EQ(out[0].axis_value, 1.f);
    EXPECT_EQ(out[0].device_id, 3);
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.which = 3;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    out = run(ev, b);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEvent::Type::PAD_BUTTON);
    EXPECT_EQ(out[0].code, int(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(out[0].pressed);
}

TEST(SdlEvents, FingersBecomeTouchesInWindowPixelsWithSmallIndices) {
    SdlEvents ev;
    // SDL reports fingers as fractions of the window, so the size must be set before pixels can be
    // worked out: (0.5, 0.5) becomes (500, 250) here.
    ev.set_window_size({1000, 500});
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.dx = dx;
        e.tfinger.dy = dy;
        return e;
    };
    // SDL's finger ids can be any number. The translator gives each finger that goes down a small
    // index instead, 0 for this one and 1 for the next.
    auto out = run(ev, finger(SDL_FINGERDOWN, 987654, 0.5f, 0.5f));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEvent::Type::TOUCH);
    EXPECT_EQ(out[0].code, 0);
    EXPECT_TRUE(out[0].pressed);
    EXPECT_FLOAT_EQ(out[0].x, 500.f);
    EXPECT_FLOAT_EQ(out[0].y, 250.f);
    out = run(ev, finger(SDL_FINGERDOWN, 42, 0.1f, 0.2f));
    EXPECT_EQ(out[0].code, 1);
    // The same id finds index 0 again, and the movement is scaled like the position: 0.1 * 1000 =
    // 100 pixels.
    out = run(ev, finger(SDL_FINGERMOTION, 987654, 0.6f, 0.5f, 0.1f, 0.f));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEvent::Type::DRAG);
    EXPECT_EQ(out[0].code, 0);
    EXPECT_FLOAT_EQ(out[0].dx, 100.f);
    // The release still carries the finger's index, which becomes free only afterwards.
    out = run(ev, finger(SDL_FINGERUP, 987654, 0.6f, 0.5f));
    EXPECT_FALSE(out[0].pressed);
    EXPECT_EQ(out[0].code, 0);
    out = run(ev, finger(SDL_FINGERDOWN, 7, 0.f, 0.f)); // the freed index is reused
    EXPECT_EQ(out[0].code, 0);
    EXPECT_TRUE(run(ev, finger(SDL_FINGERMOTION, 555, 0.f, 0.f)).empty()); // never went down
}

TEST(SdlEvents, WindowCloseAndQuitAreQuitRequests) {
    SdlEvents ev;
    bool quit = false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_TRUE(run(ev, e, &quit).empty());
    EXPECT_TRUE(quit);
    e.type = SDL_QUIT;
    run(ev, e, &quit);
    EXPECT_TRUE(quit);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // quit still holds true from the event before, so false here shows that a resize really
    // answers no.
    run(ev, e, &quit);
    EXPECT_FALSE(quit);
}

TEST(SdlEvents, WindowNoticesAreKeptForTheLoopAndTheBackButtonIsNoKey) {
    SdlEvents ev;
    struct Case {
        const char* name;
        SDL_Event event;
        bool quit;
        std::vector<kv::WindowNotice> notices;
    };
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    auto key = [](Uint32 type, SDL_Scancode code, int repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = Uint8(repeat);
        return e;
    };
    // Going to the background is an application event, not a window event, yet it must give the
    // same notice as losing focus.
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    const std::vector<Case> cases = {
        {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), false, {kv::WindowNotice::FOCUS_OUT}},
        {"focus gained", window(SDL_WINDOWEVENT_FOCUS_GAINED), false, {}},
        {"background", background, false, {kv::WindowNotice::FOCUS_OUT}},
        {"close", window(SDL_WINDOWEVENT_CLOSE), true, {kv::WindowNotice::CLOSE_REQUEST}},
        {"back button", key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, 0), false, {kv::WindowNotice::GO_BACK_REQUEST}},
        {"back button held", key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, 1), false, {}},
        {"back button up", key(SDL_KEYUP, SDL_SCANCODE_AC_BACK, 0), false, {}},
    };
    // One translator serves all the cases, so a notice left behind by one would show up in the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool quit = false;
        // No case may produce an input event. For the back button that means neither the press,
        // the repeat nor the release reaches the game as a key, and only the first press gives a
        // notice.
        EXPECT_TRUE(run(ev, c.event, &quit).empty());
        EXPECT_EQ(quit, c.quit);
        EXPECT_EQ(ev.take_notices(), c.notices);
        // Taking the notices also clears them, so the loop cannot handle one twice.
        EXPECT_TRUE(ev.take_notices().empty());
    }
}
