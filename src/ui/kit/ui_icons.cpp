#include "src/ui/kit/ui_icons.h"

#include <cmath>
#include <map>
#include <set>

#include <librsvg/rsvg.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/texture_rect.h"

namespace korvane {

namespace {

struct State {
    std::map<std::pair<std::string, int>, std::shared_ptr<kv::Texture>> pictures;
    std::set<std::string, std::less<>> warned;
};

State& state() {
    static State s;
    return s;
}

// The SVG drawn into a px x px square (aspect kept, centred): white, alpha = coverage.
std::shared_ptr<kv::Texture> rasterise(const std::string& path, int px) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        kv::log_warning(kv::str_format("UiIcons: %s is not an SVG drawing: %s", path.c_str(),
                                       error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0.0, 0.0, double(px), double(px)};
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::shared_ptr<kv::Texture> texture;
    if (ok) {
        kv::Image img(px, px);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) {
                // ARGB32 in native byte order: alpha is the top byte of each 32-bit word.
                uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                uint8_t a = uint8_t(word >> 24);
                img.set_pixel(x, y, {255, 255, 255, a});
            }
        texture = kv::Texture::from_image(std::move(img), kv::TextureFilter::LINEAR, false);
        texture->srgb = true;
        texture->name = path;
    } else {
        kv::log_warning(kv::str_format("UiIcons: %s could not be drawn: %s", path.c_str(),
                                       error ? error->message : "unknown error"));
    }
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return texture;
}

} // namespace

std::shared_ptr<kv::Texture> UiIcons::texture(std::string_view id) { return texture_at(id, TEXTURE_PX); }

std::shared_ptr<kv::Texture> UiIcons::texture_at(std::string_view id, int px) {
    px = std::max(1, std::min(px, 1024));
    State& s = state();
    auto key = std::make_pair(std::string(id), px);
    auto it = s.pictures.find(key);
    if (it != s.pictures.end()) return it->second;
    // Ids are plain names: anything that could leave the icon folder is unknown.
    bool plain = !id.empty() && id.find('/') == std::string_view::npos && id.find('\\') == std::string_view::npos &&
                 id.find("..") == std::string_view::npos;
    const std::string path = kv::resource_path(kv::str_format("%s/%s.svg", DIR, std::string(id).c_str()));
    if (!plain || !kv::file_exists(path)) {
        if (s.warned.insert(std::string(id)).second)
            kv::log_warning(kv::str_format("UiIcons: unknown icon '%s'", std::string(id).c_str()));
        return nullptr;
    }
    auto tex = rasterise(path, px);
    if (tex) s.pictures[key] = tex;
    return tex;
}

std::unique_ptr<kv::TextureRect> UiIcons::rect(std::string_view id, float px, const glm::vec4& color) {
    auto r = std::make_unique<kv::TextureRect>("Icon");
    r->mouse_filter = kv::MouseFilter::IGNORE;
    r->set_custom_minimum_size({px, px});
    r->set_ignore_texture_size(true);
    r->set_stretch(kv::TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    r->set_tint(color);
    r->set_texture(texture_at(id, int(std::ceil(px))));
    return r;
}

void UiIcons::reset() { state() = State(); }

} // namespace korvane
