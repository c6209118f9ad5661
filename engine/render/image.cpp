/*
 * Stores pictures as tightly packed rows of four bytes per pixel, and loads, saves, shrinks,
 * compares and generates them. The constructor sets the size and the buffer together, and the
 * other methods rely on the buffer holding exactly width * height * 4 bytes. Decoded files are
 * copied into such a buffer, so the decoder's own memory is freed before a load returns. Failures
 * to load or save are logged and reported through the return value.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <stb_image.h>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

Image::Image(int width, int height, glm::u8vec4 fill_colour) {
    // A size that is zero or negative leaves the image empty, with both sides 0 and no data.
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    data_.resize(size_t(width) * size_t(height) * 4); // zeros
    if (fill_colour != glm::u8vec4(0)) fill(fill_colour);
}

glm::u8vec4 Image::pixel(int x, int y) const {
    // This must come before the index is computed: a negative coordinate turned into size_t would
    // become a huge offset.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const uint8_t* p = &data_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set_pixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &data_[(size_t(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Image::fill(glm::u8vec4 c) {
    // A pixel at a time as one 32-bit store (the compiler turns the loop into wide stores).
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t word = 0;
    // Copying through memcpy keeps the r, g, b, a order in memory whatever the machine's byte
    // order, and needs no alignment of the pixel data.
    std::memcpy(&word, bytes, 4);
    uint8_t* p = data_.data();
    const size_t pixels = data_.size() / 4;
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(p + i * 4, &word, 4);
}

void Image::flip_vertical() {
    size_t row = size_t(width_) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends inwards and stops at half the height. With 5 rows, 0 swaps with 4
    // and 1 with 3, while row 2 stays where it is.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &data_[size_t(y) * row];
        uint8_t* b = &data_[size_t(height_ - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

bool Image::save_png(const std::string& path) const {
    if (empty()) {
        log_error(str_format("Image: nothing to save to %s (empty image)", path.c_str()));
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        log_error(str_format("Image: cannot open %s for writing", path.c_str()));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        log_error("Image: libpng could not start");
        return false;
    }
    // libpng reports an error by jumping back here, so this has to be set before the first writing
    // call. The jump skips the rest of the function, hence the struct and the file are released in
    // this branch. Neither pointer is changed between here and such a jump, so both still hold
    // their values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        log_error(str_format("Image: writing %s failed", path.c_str()));
        return false;
    }
    png_init_io(png, f);
    // Fast compression: screenshots are written during play.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y)
        png_write_row(png, const_cast<png_bytep>(&data_[size_t(y) * width_ * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here after
    // every row seemed to be written.
    if (std::fclose(f) != 0) {
        log_error(str_format("Image: writing %s failed", path.c_str()));
        return false;
    }
    return true;
}

std::optional<Image> Image::load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever channels the file has, which makes the decoded size match
    // the w * h * 4 bytes copied below.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels) {
        log_error(str_format("Image: cannot load %s (%s)", path.c_str(), stbi_failure_reason()));
        return std::nullopt;
    }
    Image img(w, h);
    std::memcpy(img.data_.data(), pixels, img.data_.size());
    stbi_image_free(pixels);
    return img;
}

std::optional<Image> Image::load_from_memory(const uint8_t* bytes, size_t size) {
    int w = 0, h = 0, n = 0;
    // stb_image takes the length as an int, so a larger size is refused before the cast can cut
    // it.
    if (!bytes || size == 0 || size > size_t(INT32_MAX)) {
        log_error("Image: no image data");
        return std::nullopt;
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
    if (!pixels) {
        log_error(str_format("Image: cannot decode image data (%s)", stbi_failure_reason()));
        return std::nullopt;
    }
    Image img(w, h);
    std::memcpy(img.data_.data(), pixels, img.data_.size());
    stbi_image_free(pixels);
    return img;
}

Image Image::half_size() const {
    if (empty()) return Image();
    const int w = std::max(1, width_ / 2), h = std::max(1, height_ / 2);
    // A side one texel long is read once instead of twice, which keeps the reads inside the
    // picture. A 3x1 picture gives sx = 2, sy = 1 and n = 2: one texel, the mean of columns 0 and
    // 1.
    const int sx = width_ > 1 ? 2 : 1, sy = height_ > 1 ? 2 : 1, n = sx * sy;
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < sy; ++dy)
                    for (int dx = 0; dx < sx; ++dx)
                        sum += data_[(size_t(y * sy + dy) * size_t(width_) + size_t(x * sx + dx)) * 4 + size_t(c)];
                // Adding n / 2 rounds to nearest, with halves going up: a sum of 10 over 4 texels
                // gives 12 / 4 = 3, where plain division would give 2.
                out.data_[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + n / 2) / n);
            }
    return out;
}

int Image::max_channel_difference(const Image& a, const Image& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return 255;
    int worst = 0;
    for (size_t i = 0; i < a.data_.size(); ++i)
        worst = std::max(worst, std::abs(int(a.data_[i]) - int(b.data_[i])));
    return worst;
}

double Image::differing_share(const Image& a, const Image& b, int tolerance) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return 1.0;
    // Two empty images do not differ, and returning here avoids dividing by zero pixels at the
    // end.
    if (a.empty()) return 0.0;
    size_t bad = 0;
    for (size_t i = 0; i < a.data_.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int(a.data_[i + c]) - int(b.data_[i + c])) > tolerance) {
                ++bad;
                // One channel beyond the tolerance is enough, so leaving the loop counts the pixel
                // once.
                break;
            }
        }
    }
    return double(bad) / double(a.data_.size() / 4);
}

glm::vec4 sample_gradient(const std::vector<GradientStop>& stops, float t) {
    // Without stops the result is opaque white.
    if (stops.empty()) return glm::vec4(1.f);
    if (t <= stops.front().offset) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        // The first stop at or past t ends the search. With two stops at 0.5, t = 0.5 takes the
        // earlier one's colour, and anything above blends onward from the later one, which gives a
        // hard edge.
        if (t <= stops[i].offset) {
            float span = stops[i].offset - stops[i - 1].offset;
            float k = span > 0.f ? (t - stops[i - 1].offset) / span : 1.f;
            return glm::mix(stops[i - 1].color, stops[i].color, k);
        }
    }
    return stops.back().color;
}

Image make_radial_gradient(int size, const std::vector<GradientStop>& stops) {
    Image img(size, size);
    // A size of zero or less ends here, before half is used as a divisor.
    if (img.empty()) return img;
    float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are measured from pixel centres. At size 4, half is 2, so x = 0 gives
            // -0.75 and x = 3 gives 0.75; a corner pixel lies about 1.06 from the centre.
            float dx = (float(x) + 0.5f - half) / half;
            float dy = (float(y) + 0.5f - half) / half;
            // Clamping first keeps colours outside 0..1 from overflowing the conversion to bytes.
            glm::vec4 c = glm::clamp(sample_gradient(stops, std::sqrt(dx * dx + dy * dy)), 0.f, 1.f);
            img.set_pixel(x, y, glm::u8vec4(glm::round(c * 255.f)));
        }
    }
    return img;
}

} // namespace kv
