#include "src/audio/sound_preload.h"

#include "src/audio/audio_manager.h"

namespace korvane {

SoundPreload::SoundPreload() {
    worker_ = std::thread([] {
        for (const char* sound : AudioManager::LOOPING_SOUNDS)
            AudioManager::make_stream(sound); // kept decoded by the cache; the copy goes
    });
}

SoundPreload::~SoundPreload() {
    if (worker_.joinable()) worker_.join();
}

} // namespace korvane
