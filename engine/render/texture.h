#pragma once
// A texture for materials and the 2D canvas: either a picture held in memory (uploaded on
// first use) or the colour target of an offscreen Viewport.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/gpu_handle.h"
#include "engine/render/image.h"

namespace kv {

class Viewport;

enum class TextureFilter { NEAREST, LINEAR, MIPMAPS };

class Texture {
public:
    Texture() = default;
    explicit Texture(Image image) : image_(std::move(image)) {}
    static std::shared_ptr<Texture> from_image(Image image, TextureFilter filter = TextureFilter::MIPMAPS,
                                               bool repeat = true);
    // A picture of one colour (see whole_fill).
    static std::shared_ptr<Texture> from_fill(int width, int height, glm::u8vec4 colour, TextureFilter filter,
                                              bool repeat);
    // nullptr with a logged error when the file cannot be read.
    static std::shared_ptr<Texture> load(const std::string& path);

    std::string name;
    TextureFilter filter = TextureFilter::MIPMAPS;
    bool repeat = true;
    // Colour data in sRGB (pictures) rather than linear values (masks, gradients, data).
    bool srgb = true;
    // A white picture carried by its alpha alone (the glyph atlas's coverage): the GPU keeps
    // one channel, a quarter of the memory to set up and send, and reads it as white with that
    // alpha. The picture's colour channels must stay white.
    bool white_alpha = false;

    const Image& image() const { return image_; }
    void set_image(Image image);
    // The picture to change anywhere: an upload sends all of it again.
    Image& edit_image() {
        ++version_;
        whole_version_ = version_;
        bands_.clear();
        whole_fill_.reset();
        return image_;
    }
    // Fills the whole picture with one colour, which whole_fill then gives.
    void fill_image(glm::u8vec4 colour);
    // The picture to change within rows [first, first + count) only (the glyph atlas grows this
    // way): an upload may send those rows alone.
    Image& edit_rows(int first, int count);
    uint64_t version() const { return version_; }
    // The rows changed since `version` (an earlier version() of this texture) as [first, end),
    // when only bands of rows were edited since then; nothing when the whole picture may have
    // changed (or `version` is not an earlier one).
    std::optional<std::pair<int, int>> rows_changed_since(uint64_t version) const;
    // The last version that may have changed any pixel (rows_changed_since it never fails).
    uint64_t whole_version() const { return whole_version_; }
    // The one colour the whole picture had at whole_version, when it was filled with one then.
    const std::optional<glm::u8vec4>& whole_fill() const { return whole_fill_; }
    int width() const;
    int height() const;

    // Set for the texture of an offscreen view: its pixels come from rendering.
    Viewport* source_viewport() const { return viewport_; }

    // Backend state (never touched headless).
    mutable GpuHandle gpu;

private:
    friend class Viewport;
    Image image_;
    uint64_t version_ = 0;
    uint64_t whole_version_ = 0; // the last version that may have changed any pixel
    struct Band {
        uint64_t version;
        int first, end;
    };
    std::vector<Band> bands_; // the row edits after whole_version_, in order
    std::optional<glm::u8vec4> whole_fill_;
    Viewport* viewport_ = nullptr;
    int target_width_ = 0;
    int target_height_ = 0;
};

} // namespace kv
