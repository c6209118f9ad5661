#pragma once
// An RGBA8 picture in memory, rows from the top. PNG write through libpng, read through stb_image.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

class Image {
public:
    Image() = default;
    Image(int width, int height, glm::u8vec4 fill = {0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }

    // Out-of-range reads give transparent black; out-of-range writes are ignored.
    glm::u8vec4 pixel(int x, int y) const;
    void set_pixel(int x, int y, glm::u8vec4 c);
    void fill(glm::u8vec4 c);
    void flip_vertical();

    // False with a logged error ("Image: ...") when the file cannot be written.
    bool save_png(const std::string& path) const;
    // nullopt with a logged error when the file is missing or not an image.
    static std::optional<Image> load(const std::string& path);
    static std::optional<Image> load_from_memory(const uint8_t* bytes, size_t size);

    // The next mip level: half the size on each side longer than 1 texel, each texel the
    // rounded mean of the 2x2 (or 2x1) texels it covers. For a power-of-two picture this is
    // the box-filtered level glGenerateMipmap gives; other sizes keep their last row or column
    // out of the mean. Empty for an empty picture.
    Image half_size() const;

    // Largest difference of any channel between two images of the same size (255 when sizes differ).
    static int max_channel_difference(const Image& a, const Image& b);
    // Share (0..1) of pixels where some channel differs by more than `tolerance`.
    static double differing_share(const Image& a, const Image& b, int tolerance);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> data_;
};

// A radial gradient from the centre (stop 0) to the middle of the edges (stop 1); the
// corners take the last stop. Stops are (offset, colour), offsets ascending.
struct GradientStop {
    float offset = 0.f;
    glm::vec4 color{1.f};
};
Image make_radial_gradient(int size, const std::vector<GradientStop>& stops);
// Colour of a gradient at `t`, linear between stops, clamped to the ends.
glm::vec4 sample_gradient(const std::vector<GradientStop>& stops, float t);

} // namespace kv
