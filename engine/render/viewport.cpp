/*
 * Holds the state of an offscreen view and decides when it is due to be drawn; the drawing itself
 * is done by a renderer. The view and its texture point at each other, and the view writes its
 * size into the texture. A renderer registers a reader, draws while needs_render says so, then
 * calls mark_rendered with its reader's number. Reading the picture back looks that number up and
 * calls the reader.
 */
#include "engine/render/viewport.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/render_kind.h"

namespace kv {

Viewport::Viewport(std::string name, glm::ivec2 size) : Node(std::move(name)), texture_(std::make_shared<Texture>()) {
    render_kind_ = render_kind::VIEWPORT;
    texture_->viewport_ = this;
    texture_->repeat = false;
    texture_->filter = TextureFilter::LINEAR;
    texture_->name = this->name();
    set_size(size);
}

// The texture is shared and may outlive the view; with the pointer cleared its size comes from its
// own image again.
Viewport::~Viewport() { texture_->viewport_ = nullptr; }

void Viewport::set_size(glm::ivec2 size) {
    size_ = glm::clamp(size, glm::ivec2(1), glm::ivec2(8192));
    texture_->target_width_ = size_.x;
    texture_->target_height_ = size_.y;
    // A new size makes a ONCE view due again.
    pending_once_ = true;
}

bool Viewport::needs_render() const {
    switch (update_mode) {
    case ViewportUpdate::DISABLED:
        return false;
    case ViewportUpdate::ONCE:
        return pending_once_;
    case ViewportUpdate::ALWAYS:
        return true;
    }
    return false;
}

void Viewport::mark_rendered(uint64_t reader) {
    pending_once_ = false;
    ++render_count_;
    drawn_by_ = reader;
}

namespace {

std::unordered_map<uint64_t, Viewport::Reader>& readers() {
    // Never destroyed: a renderer kept in a static may be freed after it would be.
    static auto* all = new std::unordered_map<uint64_t, Viewport::Reader>();
    return *all;
}

} // namespace

uint64_t Viewport::add_reader(Reader reader) {
    static uint64_t last = 0;
    // Numbers start at 1 and are not used twice, so the initial drawn_by_ of 0 finds no reader,
    // nor does the number of a removed one.
    readers()[++last] = std::move(reader);
    return last;
}

void Viewport::remove_reader(uint64_t reader) { readers().erase(reader); }

Image Viewport::get_image() const {
    auto it = readers().find(drawn_by_);
    // The picture can be read only while the renderer that drew it last is still registered;
    // otherwise the image is empty, which save_png reports as a failure.
    if (render_count_ == 0 || it == readers().end()) return Image();
    return it->second(*this);
}

bool Viewport::save_png(const std::string& path) const {
    Image img = get_image();
    if (img.empty()) {
        log_error(str_format("Viewport: %s has no picture to save", name().c_str()));
        return false;
    }
    return img.save_png(path);
}

} // namespace kv
