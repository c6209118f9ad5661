#pragma once
// SoundPreload: the long looping sounds (music, ambience, rain, engine), decoded on a worker
// thread from the program's start into the cache AudioManager::make_stream reads, so the
// scenes that play them find them ready while the window opens. One at a time, owned by the
// composition root; it waits for its worker when it goes. Sounds asked for before the worker
// reached them are decoded by whoever asks first, once.

#include <thread>

namespace korvane {

class SoundPreload {
public:
    SoundPreload();
    ~SoundPreload();
    SoundPreload(const SoundPreload&) = delete;
    SoundPreload& operator=(const SoundPreload&) = delete;

private:
    std::thread worker_;
};

} // namespace korvane
