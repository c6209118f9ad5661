#pragma once
// An offscreen view: renders its own 3D world (the 3D nodes below it, seen by its first
// current camera) and then its 2D canvas into a texture, when asked: never, once, or every
// frame. The texture serves materials and the canvas like any other; the last picture can
// be read back to an image and saved as PNG.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/render/canvas.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace kv {

enum class ViewportUpdate { DISABLED, ONCE, ALWAYS };

class Viewport : public Node {
public:
    explicit Viewport(std::string name = "Viewport", glm::ivec2 size = {512, 512});
    ~Viewport() override;

    void set_size(glm::ivec2 size);
    glm::ivec2 size() const { return size_; }
    // The size the 2D content is laid out at, stretched to the view's size when drawn
    // (0 in either direction: the view's own size).
    glm::ivec2 size_2d_override{0, 0};
    glm::ivec2 size_2d() const { return size_2d_override.x > 0 && size_2d_override.y > 0 ? size_2d_override : size_; }
    // 0 (off), 2, 4 or 8 samples.
    int msaa = 0;
    bool transparent_background = false;
    glm::vec4 clear_color{0.f, 0.f, 0.f, 1.f};
    // False: 2D only (no 3D world, no sky).
    bool use_3d = true;
    ViewportUpdate update_mode = ViewportUpdate::ALWAYS;
    // For a 2D ONCE view whose texture only 3D items' standard materials sample: a renderer
    // told to leave unseen views (GlRenderer::leave_unseen_views) draws it only in the frame
    // where an item that samples it is drawn, or when asked for the views left waiting.
    bool render_when_seen = false;
    // Makes a ONCE view draw again at the next frame.
    void request_render() { pending_once_ = true; }

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // The 2D content, drawn over the 3D picture; cleared by the renderer before draw_2d fires.
    Canvas& canvas() { return canvas_; }
    // Emitted with the cleared canvas each time the view renders.
    Signal<Canvas&> draw_2d;

    // Whether the renderer should draw it this frame; mark_rendered() after drawing, with the
    // number of the drawing renderer's reader (add_reader).
    bool needs_render() const;
    void mark_rendered(uint64_t reader);
    uint64_t render_count() const { return render_count_; }

    // The last rendered picture (empty when never rendered, or headless).
    Image get_image() const;
    // False with a logged error when there is no picture or the file cannot be written.
    bool save_png(const std::string& path) const;

    // Backend state.
    mutable GpuHandle gpu;
    // How a renderer reads back the pictures it drew, registered for as long as it lives
    // (each renderer draws in its own context): get_image asks the one that drew the last.
    using Reader = std::function<Image(const Viewport&)>;
    static uint64_t add_reader(Reader reader);
    static void remove_reader(uint64_t reader);

private:
    glm::ivec2 size_;
    std::shared_ptr<Texture> texture_;
    Canvas canvas_;
    bool pending_once_ = true;
    uint64_t render_count_ = 0;
    uint64_t drawn_by_ = 0;
};

} // namespace kv
