// korvane_audiogen: synthesises the game's sound files, the same bytes at every run.
//
//   korvane_audiogen [--out=DIR]
//
// Writes the eleven world sounds into DIR (default assets/audio in the game folder) and
// the eight interface cues into DIR/ui, as 16-bit mono WAV at 44100 Hz, and prints one
// line per file. Exit status 0 on success, 1 when a file cannot be written, 2 on a bad
// command line.

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/audio/wav_file.h"
#include "engine/io/paths.h"
#include "tools/audiogen/ambient_sounds.h"
#include "tools/audiogen/cue_sounds.h"
#include "tools/audiogen/effect_sounds.h"
#include "tools/audiogen/music_layers.h"

using namespace korvane::audiogen;

namespace {

struct Sound {
    const char* file; // relative to the output folder
    Synth::Buffer (*make)();
};

constexpr Sound SOUNDS[] = {
    {"engine_loop.wav", &EffectSounds::engine_loop},   {"horn.wav", &EffectSounds::horn},
    {"impact_light.wav", &EffectSounds::impact_light}, {"impact_heavy.wav", &EffectSounds::impact_heavy},
    {"chime_offer.wav", &EffectSounds::chime_offer},   {"chime_success.wav", &EffectSounds::chime_success},
    {"ui_click.wav", &EffectSounds::ui_click},         {"ambience_city.wav", &AmbientSounds::ambience_city},
    {"rain_loop.wav", &AmbientSounds::rain_loop},      {"music_base.wav", &MusicLayers::music_base},
    {"music_high.wav", &MusicLayers::music_high},      {"ui/ui_notify.wav", &CueSounds::ui_notify},
    {"ui/ui_accept.wav", &CueSounds::ui_accept},       {"ui/ui_decline.wav", &CueSounds::ui_decline},
    {"ui/ui_expire.wav", &CueSounds::ui_expire},       {"ui/ui_message.wav", &CueSounds::ui_message},
    {"ui/ui_back.wav", &CueSounds::ui_back},           {"ui/ui_refuse.wav", &CueSounds::ui_refuse},
    {"ui/ui_phone.wav", &CueSounds::ui_phone},
};

} // namespace

int main(int argc, char** argv) {
    std::string out_dir = kv::resource_path("assets/audio");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--out=", 0) == 0 && a.size() > 6) {
            out_dir = a.substr(6);
        } else {
            std::fprintf(stderr, "usage: korvane_audiogen [--out=DIR]\n");
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(out_dir) / "ui", ec);
    if (ec) {
        std::fprintf(stderr, "audiogen: cannot create %s: %s\n", out_dir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const Sound& s : SOUNDS) {
        kv::WavFile wav;
        wav.channels = 1;
        wav.sample_rate = Synth::RATE;
        wav.samples = s.make();
        const std::string path = (std::filesystem::path(out_dir) / s.file).string();
        if (!wav.save(path)) {
            std::fprintf(stderr, "audiogen: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("audiogen: wrote %s (%lld frames, peak %.2f)\n", path.c_str(), (long long)wav.frame_count(),
                    double(Synth::peak(wav.samples)));
        std::fflush(stdout);
    }
    return 0;
}
