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
    // nullptr with a logged error when the file cannot be read.
    static std::shared_ptr<Texture> load(const std::string& path);

    std::string name;
    TextureFilter filter = TextureFilter::MIPMAPS;
    bool repeat = true;
    // Colour data in sRGB (pictures) rather than linear values (masks, gradients, data).
    bool srgb = true;

    const Image& image() const { return image_; }
    void set_image(Image image);
    // The picture to change anywhere: an upload sends all of it again.
    Image& edit_image() {
        ++version_;
        whole_version_ = version_;
        bands_.clear();
        return image_;
    }
    // The picture to change within rows [first, first + count) only (the glyph atlas grows this
    // way): an upload may send those rows alone.
    Image& edit_rows(int first, int count);
    uint64_t version() const { return version_; }
    // The rows changed since `version` (an earlier version() of this texture) as [first, end),
    // when only bands of rows were edited since then; nothing when the whole picture may have
    // changed (or `version` is not an earlier one).
    std::optional<std::pair<int, int>> rows_changed_since(uint64_t version) const;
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
    Viewport* viewport_ = nullptr;
    int target_width_ = 0;
    int target_height_ = 0;
};

} // namespace kv
