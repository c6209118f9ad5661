/*
 * Turns WAV bytes into interleaved floats and back. parse walks the chunks in file order,
 * remembers the last "fmt " it met and returns once it has converted the first "data" chunk, so
 * the format must come before the samples. load adds reading the file, and save adds writing what
 * encode builds. The byte helpers work low byte first, whatever the machine's own order.
 */
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/io/file_io.h"

namespace kv {

namespace {

// Callers must check that at + 3 is in range. The uint8_t casts stop a signed char from spreading
// its sign bit.
uint32_t u32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t u16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

} // namespace

std::optional<WavFile> WavFile::load(const std::string& path) {
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<WavFile> WavFile::parse(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool have_fmt = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        const uint64_t size = u32(b, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return std::nullopt;
            format = u16(b, body);
            channels = u16(b, body + 2);
            rate = u32(b, body + 4);
            bits = u16(b, body + 14);
            // The extensible header keeps the real format code in the first two bytes of its
            // sub-format field; if the chunk is too short for it, the code stays 0xFFFE and the
            // data chunk is refused.
            if (format == FORMAT_EXTENSIBLE && size >= 26 && body + 26 <= b.size()) format = u16(b, body + 24);
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt || channels < 1 || channels > 2 || rate < 1000 || rate > 192000) return std::nullopt;
            const bool pcm = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool flt = format == FORMAT_FLOAT && bits == 32;
            if (!pcm && !flt) return std::nullopt;
            const size_t bytes_per = bits / 8;
            // A data size larger than what is left in the file is cut to the bytes present.
            const size_t avail = size_t(std::min<uint64_t>(size, b.size() - body));
            // Drops a partial frame: 11 bytes of 16-bit stereo give 5 samples, then 2 frames, so 4
            // samples.
            const size_t count = avail / bytes_per / channels * channels;
            WavFile wav;
            wav.channels = channels;
            wav.sample_rate = int(rate);
            wav.samples.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const size_t p = body + i * bytes_per;
                float v = 0.f;
                if (flt) {
                    uint32_t raw = u32(b, p);
                    std::memcpy(&v, &raw, 4);
                    // std::clamp below would let NaN through.
                    if (!std::isfinite(v)) v = 0.f;
                } else if (bits == 8) {
                    // 8-bit PCM is unsigned with silence at 128: 0 gives -1 and 192 gives 0.5.
                    v = (float(uint8_t(b[p])) - 128.f) / 128.f;
                } else if (bits == 16) {
                    v = float(int16_t(u16(b, p))) / 32768.f;
                } else if (bits == 24) {
                    // The three bytes fill the top of the word, so the shift back down copies the
                    // sign: FF FF FF becomes -1.
                    int32_t s = int32_t(uint32_t(uint8_t(b[p])) << 8 | uint32_t(uint8_t(b[p + 1])) << 16 |
                                        uint32_t(uint8_t(b[p + 2])) << 24) >>
                                8;
                    v = float(s) / 8388608.f;
                } else {
                    v = float(double(int32_t(u32(b, p))) / 2147483648.0);
                }
                wav.samples[i] = std::clamp(v, -1.f, 1.f);
            }
            return wav;
        }
        // Chunks are padded to even length: a size of 5 moves 6 bytes past the body's start.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::string WavFile::encode() const {
    const uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // 36 counts the header bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header.
    put32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, FORMAT_PCM);
    put16(out, uint16_t(channels));
    put32(out, uint32_t(sample_rate));
    put32(out, uint32_t(sample_rate * channels * 2));
    put16(out, uint16_t(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, data_bytes);
    for (float s : samples) {
        const float c = std::clamp(s, -1.f, 1.f);
        // Full scale is 32767 both ways, while parse divides by 32768, so 1.0 comes back as about
        // 0.99997.
        put16(out, uint16_t(int16_t(std::lround(c * 32767.f))));
    }
    return out;
}

bool WavFile::save(const std::string& path) const { return write_file_atomic(path, encode()); }

} // namespace kv
