/*
 * Keeps a picture together with a record of what changed in it, so that an upload can send some
 * rows instead of all. Each edit raises the version: a whole edit moves the whole version up and
 * empties the band log, a row edit adds one band to it. A reader hands back the version it last
 * saw and gets the span of rows to send, or nothing when it must take the full picture.
 */
#include "engine/render/texture.h"

#include <algorithm>

namespace kv {

std::shared_ptr<Texture> Texture::from_image(Image image, TextureFilter filter, bool repeat) {
    auto t = std::make_shared<Texture>(std::move(image));
    t->filter = filter;
    t->repeat = repeat;
    return t;
}

std::shared_ptr<Texture> Texture::from_fill(int width, int height, glm::u8vec4 colour, TextureFilter filter,
                                            bool repeat) {
    auto t = from_image(Image(width, height, colour), filter, repeat);
    t->whole_fill_ = colour;
    return t;
}

void Texture::fill_image(glm::u8vec4 colour) {
    edit_image().fill(colour);
    // Set after edit_image, which clears the fill colour.
    whole_fill_ = colour;
}

std::shared_ptr<Texture> Texture::load(const std::string& path) {
    auto img = Image::load(path);
    if (!img) return nullptr;
    auto t = from_image(std::move(*img));
    t->name = path;
    return t;
}

void Texture::set_image(Image image) {
    image_ = std::move(image);
    ++version_;
    whole_version_ = version_;
    bands_.clear();
    whole_fill_.reset();
}

Image& Texture::edit_rows(int first, int count) {
    // A long run of edits not yet sent counts as a change anywhere, so the log stays short.
    constexpr size_t MAX_BANDS = 4096;
    ++version_;
    // The end is worked out from the unclamped first row, so rows above the picture are cut off
    // rather than shifted: first -2 with count 5 gives [0, 3).
    const int end = std::clamp(first + std::max(count, 0), 0, image_.height());
    first = std::clamp(first, 0, end);
    if (bands_.size() >= MAX_BANDS) {
        whole_version_ = version_;
        bands_.clear();
        // The whole version now names a picture that row edits have changed, so the one colour no
        // longer describes it.
        whole_fill_.reset();
    } else {
        bands_.push_back({version_, first, end});
    }
    return image_;
}

std::optional<std::pair<int, int>> Texture::rows_changed_since(uint64_t version) const {
    // Bands older than the whole version are gone from the log, so an older reader cannot be
    // answered in rows.
    if (version < whole_version_ || version > version_) return std::nullopt;
    // The answer is one span over all newer bands, gaps included: [2, 4) and [10, 12) give [2,
    // 12). No newer band, or only empty ones, gives (0, 0).
    int first = image_.height(), end = 0;
    for (const Band& b : bands_)
        if (b.version > version) {
            first = std::min(first, b.first);
            end = std::max(end, b.end);
        }
    if (end <= first) return std::make_pair(0, 0);
    return std::make_pair(first, end);
}

int Texture::width() const { return viewport_ ? target_width_ : image_.width(); }
int Texture::height() const { return viewport_ ? target_height_ : image_.height(); }

} // namespace kv
