// AudioManager, static part: the bus set-up and the catalogue of the world's sound files.

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "src/audio/audio_manager.h"
#include "src/core/tunables.h"

namespace korvane {

namespace {

struct BusDesign {
    const char* name;
    double db;
};
// One table drives creation, lookup and reset, so a bus added here gets all three. Master is not
// in it: it is the bus these send to, and design_db gives it the 0 dB fallback.
constexpr BusDesign SEND_BUSES[] = {
    {AudioManager::BUS_MUSIC, AudioManager::MUSIC_BUS_DB},
    {AudioManager::BUS_SFX, AudioManager::SFX_BUS_DB},
    {AudioManager::BUS_AMBIENCE, AudioManager::AMBIENCE_BUS_DB},
    {AudioManager::BUS_INTERFACE, AudioManager::INTERFACE_BUS_DB},
};

struct Trim {
    const char* sound;
    double db;
};
// play_sfx adds these to the caller's volume: "horn" at 0 dB plays at -4 dB.
constexpr Trim SFX_TRIMS_DB[] = {{"horn", -4.0}, {"chime_offer", -3.0}, {"chime_success", -3.0}, {"ui_click", -6.0}};

bool known_sound(std::string_view sound) {
    // Comparing with a string_view compares the text, not the pointers in the array.
    return std::find(AudioManager::SOUND_NAMES.begin(), AudioManager::SOUND_NAMES.end(), sound) !=
           AudioManager::SOUND_NAMES.end();
}

bool looping_sound(std::string_view sound) {
    return std::find(AudioManager::LOOPING_SOUNDS.begin(), AudioManager::LOOPING_SOUNDS.end(), sound) !=
           AudioManager::LOOPING_SOUNDS.end();
}

// Decoded files by path, shared by every copy handed out (the samples are read-only).
std::shared_ptr<kv::AudioStream> load_shared(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const kv::AudioStream>> loaded;
    // Held during the load as well, so two threads asking for the same file decode it once.
    std::lock_guard lock(mutex);
    auto it = loaded.find(path);
    if (it == loaded.end()) {
        std::shared_ptr<kv::AudioStream> s = kv::AudioStream::load_wav(path);
        // Failures are not stored here, so a later call tries the file again.
        if (!s) return nullptr;
        it = loaded.emplace(path, s).first;
    }
    // Each caller gets its own object because make_stream then writes the loop fields on it.
    return it->second->copy();
}

} // namespace

// --- buses ---

void AudioManager::ensure_buses() {
    kv::AudioServer& server = kv::AudioServer::instance();
    for (const BusDesign& b : SEND_BUSES) {
        if (server.bus_index(b.name) >= 0) continue;
        server.add_bus();
        // The new bus is the last one, so its index is taken after add_bus.
        const int at = server.bus_count() - 1;
        server.set_bus_name(at, b.name);
        server.set_bus_send(at, BUS_MASTER);
        server.set_bus_volume_db(at, b.db);
    }
}

double AudioManager::design_db(std::string_view bus) {
    for (const BusDesign& b : SEND_BUSES)
        if (bus == b.name) return b.db;
    return 0.0;
}

void AudioManager::reset_bus_levels() {
    // Guarantees that the name lookups below find each bus. The levels written here replace any
    // volume setting applied earlier.
    ensure_buses();
    kv::AudioServer& server = kv::AudioServer::instance();
    server.set_bus_volume_db(0, 0.0);
    for (const BusDesign& b : SEND_BUSES)
        server.set_bus_volume_db(server.bus_index(b.name), b.db);
}

// --- catalogue ---

std::string AudioManager::sound_path(std::string_view sound) {
    return kv::resource_path(std::string(SOUND_FOLDER) + "/" + std::string(sound) + ".wav");
}

std::shared_ptr<kv::AudioStream> AudioManager::make_stream(std::string_view sound) {
    // Unknown names stop here, before any file access or warning.
    if (!known_sound(sound)) return nullptr;
    std::shared_ptr<kv::AudioStream> s = load_shared(sound_path(sound));
    if (!s) {
        kv::log_warning(kv::str_format("AudioManager: could not load %s", std::string(sound).c_str()));
        return nullptr;
    }
    if (looping_sound(sound)) {
        s->loop_mode = kv::AudioStream::LoopMode::FORWARD;
        s->loop_begin = 0;
        // The loop end is counted in frames, not seconds.
        s->loop_end = frame_count(*s);
    } else {
        s->loop_mode = kv::AudioStream::LoopMode::NONE;
    }
    return s;
}

int64_t AudioManager::frame_count(const kv::AudioStream& stream) {
    // Rounded because the product of a length in seconds and a rate can fall just below the whole
    // number, and a plain cast would then lose the last frame. 2.5 s at 44100 Hz gives 110250.
    return int64_t(std::llround(stream.length_s() * double(stream.mix_rate())));
}

double AudioManager::sfx_trim_db(std::string_view sound) {
    for (const Trim& t : SFX_TRIMS_DB)
        if (sound == t.sound) return t.db;
    return 0.0;
}

double AudioManager::impact_volume_db(double strength, bool heavy) {
    if (heavy) {
        // Heavy impacts run from -2 dB at the threshold to +1 dB at 16 above it; 8 above gives
        // -0.5 dB.
        const double s = std::clamp((strength - Tunables::HEAVY_IMPACT_MPS) / 16.0, 0.0, 1.0);
        return -2.0 + 3.0 * s;
    }
    // Light impacts run from -10 dB to -4 dB between the two thresholds, -7 dB halfway, so they
    // stay below the quietest heavy one. The thresholds must differ, or this divides by zero.
    const double s = std::clamp(
        (strength - Tunables::LIGHT_IMPACT_MPS) / (Tunables::HEAVY_IMPACT_MPS - Tunables::LIGHT_IMPACT_MPS), 0.0, 1.0);
    return -10.0 + 6.0 * s;
}

double AudioManager::rain_volume_db(double rain) {
    // The same test as in set_rain; it also keeps zero, negative values and NaN out of log10.
    if (!(rain > RAIN_AUDIBLE)) return SILENT_DB;
    // Rain of 0.5 gives -6 - 6.02 = -12.02 dB, and values above 1 count as 1.
    return RAIN_FULL_DB + 20.0 * std::log10(std::min(rain, 1.0));
}

} // namespace korvane
