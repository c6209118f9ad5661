/*
 * Turns SDL's event queue into the engine's input events. poll() runs each SDL event through
 * translate(), which appends to a buffer that goes to the sink before the next event is read;
 * window notices take a separate path into notices_ until take_notices() collects them. Two maps
 * carry state between events: what each controller holds, so that it can be released on removal,
 * and which small number each touching finger has.
 */
#include "engine/platform/sdl_events.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

namespace {

// 0 marks a button without a mapping, which translate() drops. The side buttons start at 8 because
// 4 to 7 stand for the wheel.
int mouse_button(uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    case SDL_BUTTON_X1:
        return 8;
    case SDL_BUTTON_X2:
        return 9;
    default:
        return 0;
    }
}

// A wheel has no held state, so the release follows the press at once. The amount is not passed
// on: a wheel event with y = 3 gives one click.
void wheel_click(std::vector<InputEvent>& out, int button, float x, float y) {
    out.push_back(InputEvent::mouse_button(button, true, x, y));
    out.push_back(InputEvent::mouse_button(button, false, x, y));
}

} // namespace

SdlEvents::SdlEvents() {
    // Pads present at the start are opened here. If SDL also queues an added event for one,
    // add_pad() recognises it by its instance id.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        add_pad(i);
}

SdlEvents::~SdlEvents() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad.controller);
}

float SdlEvents::axis_value(int raw) {
    // The raw range is uneven, so each side has its own divisor: -32768 gives exactly -1 and 32767
    // exactly 1.
    float v = raw < 0 ? float(raw) / 32768.f : float(raw) / 32767.f;
    return std::clamp(v, -1.f, 1.f);
}

// device_index is a place in SDL's current device list and can shift as devices come and go. pads_
// is therefore keyed by the instance id, which stays with the device while it is connected.
void SdlEvents::add_pad(int device_index) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) || !SDL_IsGameController(device_index)) return;
    SDL_GameController* gc = SDL_GameControllerOpen(device_index);
    if (!gc) {
        log_warning(str_format("SdlEvents: cannot open game controller %d: %s", device_index, SDL_GetError()));
        return;
    }
    int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    if (pads_.count(id)) {
        SDL_GameControllerClose(gc); // already open: drop the extra reference
        return;
    }
    pads_[id].controller = gc;
    const char* name = SDL_GameControllerName(gc);
    log_info(str_format("SdlEvents: game controller %d connected (%s)", id, name ? name : "?"));
}

void SdlEvents::remove_pad(int32_t instance_id, std::vector<InputEvent>& out) {
    auto it = pads_.find(instance_id);
    // An id that was not opened here has no held state, so it yields no events.
    if (it == pads_.end()) return;
    // Release whatever the pad held, so no action stays stuck.
    for (int b = 0; b < 32; ++b)
        if (it->second.buttons & (1u << b)) out.push_back(InputEvent::pad_button(b, false, instance_id));
    for (int a = 0; a < 32; ++a)
        if (it->second.axes & (1u << a)) out.push_back(InputEvent::pad_axis(a, 0.f, instance_id));
    // The handle is closed before the erase, because the map entry is where it is kept.
    SDL_GameControllerClose(it->second.controller);
    pads_.erase(it);
    log_info(str_format("SdlEvents: game controller %d disconnected", instance_id));
}

// Finds the small number of an SDL finger id. With create set, a new finger takes the lowest
// number no touching finger has: while 0 and 2 are down it gets 1. Without create an unknown id
// gives -1.
int SdlEvents::finger_index(int64_t finger_id, bool create) {
    auto it = fingers_.find(finger_id);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int index = 0;
    // With n fingers down at most n numbers are taken, so the search ends at n at the latest.
    for (;; ++index) {
        bool used = false;
        for (const auto& [id, i] : fingers_)
            used |= i == index;
        if (!used) break;
    }
    fingers_[finger_id] = index;
    return index;
}

bool SdlEvents::poll(const Sink& sink) {
    bool quit = false;
    SDL_Event e;
    std::vector<InputEvent> out;
    while (SDL_PollEvent(&e)) {
        out.clear();
        // A quit request does not stop the loop; the events queued behind it are still translated
        // and delivered.
        quit |= translate(e, out);
        // Without a sink the queue is still drained, and notices, pad state and finger numbers
        // stay current.
        if (sink)
            for (const InputEvent& ie : out)
                sink(ie);
    }
    return quit;
}

std::vector<WindowNotice> SdlEvents::take_notices() {
    std::vector<WindowNotice> out;
    out.swap(notices_);
    return out;
}

bool SdlEvents::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
    case SDL_QUIT:
        notices_.push_back(WindowNotice::CLOSE_REQUEST);
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        notices_.push_back(WindowNotice::FOCUS_OUT);
        return false;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            notices_.push_back(WindowNotice::CLOSE_REQUEST);
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) notices_.push_back(WindowNotice::FOCUS_OUT);
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            window_size_ = {e.window.data1, e.window.data2};
        return false;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A phone's back button is the system's go-back request, not a key of the game.
        if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
            // Only the first press makes a request. Repeats and the release are swallowed, so
            // holding the button asks once.
            if (e.type == SDL_KEYDOWN && e.key.repeat == 0) notices_.push_back(WindowNotice::GO_BACK_REQUEST);
            return false;
        }
        InputEvent ie = InputEvent::key(int(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        ie.echo = e.key.repeat != 0;
        ie.modifiers = e.key.keysym.mod;
        out.push_back(ie);
        return false;
    }

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The finger events below already report the touch, so passing this on would count it
        // twice.
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        int b = mouse_button(e.button.button);
        if (b == 0) return false;
        InputEvent ie =
            InputEvent::mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN, float(e.button.x), float(e.button.y));
        // SDL's mouse events carry no modifiers, so the current keyboard state is asked instead.
        ie.modifiers = SDL_GetModState();
        out.push_back(ie);
        return false;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        InputEvent ie;
        ie.type = InputEvent::Type::MOUSE_MOTION;
        ie.x = float(e.motion.x);
        ie.y = float(e.motion.y);
        ie.dx = float(e.motion.xrel);
        ie.dy = float(e.motion.yrel);
        ie.modifiers = SDL_GetModState();
        out.push_back(ie);
        return false;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
        // A flipped wheel reports its amounts with the opposite sign; the factor turns them back,
        // so that positive y is up again.
        int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        int y = e.wheel.y * flip, x = e.wheel.x * flip;
        float px = float(e.wheel.mouseX), py = float(e.wheel.mouseY);
        if (y > 0) wheel_click(out, 4, px, py);
        if (y < 0) wheel_click(out, 5, px, py);
        // SDL counts x positive to the right, so the lower button number goes with the negative
        // sign here, unlike y.
        if (x < 0) wheel_click(out, 6, px, py);
        if (x > 0) wheel_click(out, 7, px, py);
        return false;
    }

    case SDL_CONTROLLERDEVICEADDED:
        // For an added pad `which` is a device index, for a removed one it is an instance id. The
        // two must not be mixed up.
        add_pad(e.cdevice.which);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        remove_pad(e.cdevice.which, out);
        return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int b = e.cbutton.button;
        bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        auto it = pads_.find(e.cbutton.which);
        // The range check keeps the shift inside the 32-bit mask. It guards the bookkeeping alone:
        // the event goes out either way.
        if (it != pads_.end() && b >= 0 && b < 32) {
            if (down)
                it->second.buttons |= 1u << b;
            else
                it->second.buttons &= ~(1u << b);
        }
        out.push_back(InputEvent::pad_button(b, down, e.cbutton.which));
        return false;
    }
    case SDL_CONTROLLERAXISMOTION: {
        int a = e.caxis.axis;
        float v = axis_value(e.caxis.value);
        auto it = pads_.find(e.caxis.which);
        if (it != pads_.end() && a >= 0 && a < 32) {
            // Only exactly 0 counts as rest. A stick that drifts slightly keeps its bit, so
            // removal still sends a closing zero for it.
            if (v != 0.f)
                it->second.axes |= 1u << a;
            else
                it->second.axes &= ~(1u << a);
        }
        out.push_back(InputEvent::pad_axis(a, v, e.caxis.which));
        return false;
    }

    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // SDL gives finger positions as fractions of the window: 0.5 in a window 1280 wide becomes
        // 640. The lower bound of 1 keeps a zero size from collapsing every position to 0.
        float w = float(std::max(1, window_size_.x)), h = float(std::max(1, window_size_.y));
        bool down = e.type == SDL_FINGERDOWN;
        // Only a down may claim a number.
        int index = finger_index(e.tfinger.fingerId, down);
        if (index < 0) return false; // moved or lifted without a down we saw
        InputEvent ie;
        ie.code = index;
        ie.x = e.tfinger.x * w;
        ie.y = e.tfinger.y * h;
        if (e.type == SDL_FINGERMOTION) {
            ie.type = InputEvent::Type::DRAG;
            ie.dx = e.tfinger.dx * w;
            ie.dy = e.tfinger.dy * h;
        } else {
            ie.type = InputEvent::Type::TOUCH;
            ie.pressed = down;
            // The number was read above, so it can be freed now for the next finger that comes
            // down.
            if (!down) fingers_.erase(e.tfinger.fingerId);
        }
        out.push_back(ie);
        return false;
    }
    default:
        return false;
    }
}

} // namespace kv
