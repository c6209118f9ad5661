// SoundPreload: the looping sounds decoded on its worker are the ones the game's players get,
// decoded once however the worker and the main thread meet.

#include "src/audio/sound_preload.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/audio/audio_stream.h"
#include "src/audio/audio_manager.h"
#include "tests/audio/sound_folder.h"

namespace korvane::test {
namespace {

class SoundPreloadTest : public SoundTest {
protected:
    SoundFolder sounds;
};

TEST_F(SoundPreloadTest, LoopsAskedForWhileItRunsAndAfterShareOneDecodedCopy) {
    float level = 0.1f;
    for (const char* name : AudioManager::LOOPING_SOUNDS) {
        sounds.dc(name, level);
        level += 0.1f;
    }
    std::map<std::string, const float*> first;
    {
        SoundPreload preload;
        // The main thread asks while the worker decodes, from the other end of the list.
        for (auto it = AudioManager::LOOPING_SOUNDS.rbegin(); it != AudioManager::LOOPING_SOUNDS.rend(); ++it) {
            std::shared_ptr<kv::AudioStream> s = AudioManager::make_stream(*it);
            ASSERT_NE(s, nullptr) << *it;
            first[*it] = s->data();
        }
    }
    level = 0.1f;
    for (const char* name : AudioManager::LOOPING_SOUNDS) {
        std::shared_ptr<kv::AudioStream> s = AudioManager::make_stream(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->data(), first[name]) << name; // the same samples, not decoded again
        EXPECT_NEAR(s->data()[0], level, 1e-3f) << name;
        EXPECT_EQ(s->loop_mode, kv::AudioStream::LoopMode::FORWARD) << name;
        level += 0.1f;
    }
}

} // namespace
} // namespace korvane::test
