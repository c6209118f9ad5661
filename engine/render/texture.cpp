#include "engine/render/texture.h"

namespace kv {

std::shared_ptr<Texture> Texture::from_image(Image image, TextureFilter filter, bool repeat) {
    auto t = std::make_shared<Texture>(std::move(image));
    t->filter = filter;
    t->repeat = repeat;
    return t;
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
}

int Texture::width() const { return viewport_ ? target_width_ : image_.width(); }
int Texture::height() const { return viewport_ ? target_height_ : image_.height(); }

} // namespace kv
