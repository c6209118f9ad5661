// korvane_shrink: makes the small pictures the README shows out of the capture's PNG files.
// Reads a PNG, scales it down to a width (keeping its proportions, never up) and writes it
// as a baseline JPEG.
//
//   korvane_shrink IN.png OUT.jpg [--width=N] [--quality=Q]
//
// N is 16 to 4096 (960 by default), Q 1 to 100 (82 by default). Exit status 0 on success,
// 1 when the picture cannot be read or written, 2 on a bad command line.

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stb_image_resize.h>
#include <stb_image_write.h>

#include "engine/render/image.h"

namespace {

constexpr int DEFAULT_WIDTH = 960;
constexpr int DEFAULT_QUALITY = 82;

std::optional<int> bounded_int(std::string_view text, int lo, int hi) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

int usage(const char* why) {
    std::fprintf(stderr, "korvane_shrink: %s\nusage: korvane_shrink IN.png OUT.jpg [--width=N] [--quality=Q]\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    int width = DEFAULT_WIDTH, quality = DEFAULT_QUALITY;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--width=")) {
            const std::optional<int> v = bounded_int(arg.substr(8), 16, 4096);
            if (!v) return usage("--width= takes a whole number from 16 to 4096");
            width = *v;
        } else if (arg.starts_with("--quality=")) {
            const std::optional<int> v = bounded_int(arg.substr(10), 1, 100);
            if (!v) return usage("--quality= takes a whole number from 1 to 100");
            quality = *v;
        } else if (arg.starts_with("--")) {
            return usage("unknown switch");
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 2) return usage("one input and one output file are needed");

    const std::optional<kv::Image> in = kv::Image::load(files[0]);
    if (!in || in->empty()) {
        std::fprintf(stderr, "korvane_shrink: cannot read %s\n", files[0].c_str());
        return 1;
    }
    const int w = std::min(width, in->width());
    const int h = std::max(1, int((int64_t(in->height()) * w + in->width() / 2) / in->width()));
    std::vector<uint8_t> rgb(size_t(in->width()) * size_t(in->height()) * 3);
    for (size_t p = 0, n = size_t(in->width()) * size_t(in->height()); p < n; ++p)
        for (int c = 0; c < 3; ++c)
            rgb[p * 3 + size_t(c)] = in->data()[p * 4 + size_t(c)];
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    if (!stbir_resize_uint8_srgb(rgb.data(), in->width(), in->height(), 0, out.data(), w, h, 0, 3,
                                 STBIR_ALPHA_CHANNEL_NONE, 0)) {
        std::fprintf(stderr, "korvane_shrink: cannot scale %s\n", files[0].c_str());
        return 1;
    }
    if (!stbi_write_jpg(files[1].c_str(), w, h, 3, out.data(), quality)) {
        std::fprintf(stderr, "korvane_shrink: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("korvane_shrink: %s (%dx%d)\n", files[1].c_str(), w, h);
    return 0;
}
