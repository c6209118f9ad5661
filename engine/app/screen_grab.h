#pragma once
// ScreenGrab: the picture of the main view, asked for by a scripted run and handed over by
// the window's draw callback right after it has drawn a frame. Without a window that draws
// (headless) nothing is ever handed over. Main thread only.

#include <optional>

#include "engine/render/image.h"

namespace kv {

class ScreenGrab {
public:
    // main.cpp: a window draws frames and answers requests.
    static void set_available(bool available);
    static bool available();
    // Asks for the picture of the next drawn frame (forgetting one not taken yet).
    static void request();
    // The draw callback: whether a picture is wanted, and the picture.
    static bool wanted();
    static void deliver(Image image);
    // The picture handed over since the request, if any.
    static std::optional<Image> take();
};

} // namespace kv
