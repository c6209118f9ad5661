// GlRenderer itself: creation and the built-in programs, the frame (offscreen views first,
// then the main world and the 2D overlays), offscreen views and their targets, frame
// statistics, pixel read-back, and the run of one view from its camera to its 2D layer.
// Gathering is in gl_renderer_gather.cpp, the drawing passes in gl_renderer_passes.cpp.

#include "engine/render/gl_renderer.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_canvas_renderer.h"
#include "engine/render/gl_frame.h"
#include "engine/render/gl_pass_timer.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gl_shader_sources.h"
#include "engine/render/light_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace kv {

using detail::default_material;

namespace {
// A view left until an item that samples it is drawn (Viewport::render_when_seen).
bool drawn_when_seen(const Viewport& vp) {
    return vp.render_when_seen && vp.update_mode == ViewportUpdate::ONCE && !vp.use_3d;
}
} // namespace

struct GlRenderer::ViewTarget {
    GlRenderTarget target;
    uint64_t last_frame = 0;
};

// ---------------------------------------------------------------- set-up

std::unique_ptr<GlRenderer> GlRenderer::create() {
    if (epoxy_gl_version() < 33) {
        log_error("GlRenderer: an OpenGL 3.3 context must be current");
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    r->resources_ = std::make_unique<GlResources>();
    r->resources_->stats = &r->stats_;
    r->canvas_ = std::make_unique<GlCanvasRenderer>(*r->resources_);
    r->pass_timer_ = std::make_unique<GlPassTimer>();
    glGenVertexArrays(1, &r->empty_vao_);
    const std::string name = r->renderer_string();
    r->software_raster_ = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    r->start_us_ = ticks_usec();
    GlRenderer* self = r.get();
    r->resources_->viewport_texture = [self](const Viewport* vp) -> uint32_t {
        auto it = self->targets_.find(vp);
        return it == self->targets_.end() ? 0 : it->second->target.color_texture();
    };
    r->reader_ = Viewport::add_reader([self](const Viewport& vp) { return self->read_viewport(vp); });
    // The scene programs every world needs, built now so the first frame does not stall.
    if (!r->resources_->scene_program(default_material(), false, false) ||
        !r->resources_->program("sky", glsl::SKY_VERTEX, {glsl::SKY_FRAGMENT}) ||
        !r->resources_->program("post " + glsl::post_defines(0, -1, false), glsl::FULLSCREEN_VERTEX,
                                {glsl::post_defines(0, -1, false), glsl::TONEMAP_FUNCTION, glsl::POST_FRAGMENT})) {
        log_error("GlRenderer: the built-in shaders do not build");
        return nullptr;
    }
    return r;
}

GlRenderer::~GlRenderer() {
    Viewport::remove_reader(reader_);
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
    if (kept_fbo_) glDeleteFramebuffers(1, &kept_fbo_);
    if (kept_tex_) glDeleteTextures(1, &kept_tex_);
    if (next_fbo_) glDeleteFramebuffers(1, &next_fbo_);
    if (next_tex_) glDeleteTextures(1, &next_tex_);
    if (empty_vao_) glDeleteVertexArrays(1, &empty_vao_);
}

void GlRenderer::set_shader_time(double seconds) {
    time_set_ = true;
    time_s_ = seconds;
}

double GlRenderer::shader_time() const { return time_set_ ? time_s_ : double(ticks_usec() - start_us_) / 1e6; }

void GlRenderer::set_shadows_enabled(bool enabled) {
    RenderQuality q = RenderQuality::current();
    q.shadows = enabled;
    RenderQuality::set_current(q);
}

bool GlRenderer::shadows_enabled() const { return RenderQuality::current().shadows; }

void GlRenderer::set_shadow_map_size(int pixels) {
    RenderQuality q = RenderQuality::current();
    q.shadow_map_px = pixels;
    RenderQuality::set_current(q);
}

void GlRenderer::set_glow_enabled(bool enabled) {
    RenderQuality q = RenderQuality::current();
    q.glow = enabled;
    RenderQuality::set_current(q);
}

void GlRenderer::set_pass_timing(PassTiming mode) { pass_timer_->set_mode(mode); }

void GlRenderer::set_max_lights(int count) { max_lights_ = std::clamp(count, 0, 8); }

std::string GlRenderer::renderer_string() const {
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

// ---------------------------------------------------------------- frames

void GlRenderer::render_frame(Node* root, glm::ivec2 size, const std::vector<const Canvas*>& overlays) {
    uint64_t t0 = ticks_usec();
    begin_stats();
    uint64_t frame_no = stats_.frame;
    in_frame_ = true;

    GlFrame no_tree;
    const uint64_t walk0 = ticks_usec();
    GlFrame& frame = root ? collected_[root].update(root, frame_no) : no_tree;
    if (root) stats_.nodes_walked += collected_[root].nodes_walked();
    stats_.gather_ms += double(ticks_usec() - walk0) / 1000.0;
    {
        GlPassScope timing(*pass_timer_, RenderPass::VIEWS);
        views_waiting_.clear();
        for (Viewport* vp : frame.viewports) {
            target_for(vp).last_frame = frame_no;
            if (!vp->needs_render()) continue;
            if (leave_unseen_views_ && drawn_when_seen(*vp)) {
                views_waiting_.push_back({vp, vp->lifetime().token()}); // unless an item samples it
                continue;
            }
            render_viewport_now(*vp);
        }
    }
    // Views not seen for a while are gone or out of the tree: free their targets.
    std::erase_if(targets_, [frame_no](const auto& kv) { return kv.second->last_frame + 120 < frame_no; });
    std::erase_if(samples_2d_, [frame_no](const auto& kv) { return kv.second.last_frame + 120 < frame_no; });
    std::erase_if(collected_, [frame_no](const auto& kv) { return kv.second.last_frame() + 120 < frame_no; });

    frame.overlays = overlays;
    const Environment* env =
        frame.camera && frame.camera->environment ? frame.camera->environment.get() : frame.environment;
    frame.environment = env ? env : &default_environment_;
    frame.clear_color = glm::vec4(frame.environment->background_color, 1.f);
    SceneTree* tree = root ? root->tree() : nullptr;
    if (tree && frame.draw_3d && frame.camera && frame.camera->picture_period_s > 0.0) {
        draw_kept_main_view(frame, size, tree->real_time());
    } else {
        kept_camera_ = nullptr;
        kept_picture_.release();
        draw_view(frame, size, 0, false, 0, true);
    }
    in_frame_ = false;
    stats_.programs_queued = int(resources_->queued_programs());
    stats_.cpu_ms = double(ticks_usec() - t0) / 1000.0;
    pass_timer_->collect(stats_);
}

void GlRenderer::begin_stats() {
    quality_ = RenderQuality::current();
    shadow_size_ = quality_.shadow_map_px;
    shadow_taps_ = quality_.shadow_taps;
    resources_->shadow_taps = shadow_taps_;
    int64_t tex_bytes = stats_.texture_bytes, buf_bytes = stats_.buffer_bytes;
    uint64_t frame_no = stats_.frame + 1;
    stats_ = RenderStats{};
    pixel_census_.clear();
    stats_.frame = frame_no;
    stats_.texture_bytes = tex_bytes;
    stats_.buffer_bytes = buf_bytes;
    resources_->collect_garbage();
    // The program work this frame can afford: what the last frame left of the budget, when it
    // took at most half of it. None in the first frame, which the launch waits for.
    const uint64_t now = ticks_usec();
    const double last_ms = told_last_frame_ms_ >= 0.0 ? told_last_frame_ms_
                           : frame_began_us_          ? double(now - frame_began_us_) / 1000.0
                                                      : frame_budget_ms_;
    frame_began_us_ = now;
    told_last_frame_ms_ = -1.0;
    program_allowance_ms_ = frame_no > 1 && last_ms < 0.5 * frame_budget_ms_ ? frame_budget_ms_ - last_ms : 0.0;
    program_work_ms_ = 0.0;
    program_work_done_ = 0;
    if (first_draw_put_off_) first_draw_estimate_.put_off();
    first_draw_put_off_ = false;
    if (program_allowance_ms_ > 0.0) {
        const uint64_t t0 = ticks_usec();
        const int built = resources_->build_queued_programs(program_allowance_ms_);
        const double ms = double(ticks_usec() - t0) / 1000.0;
        if (built > 0) first_draw_estimate_.program_built(ms / built);
        program_work_done_ += built;
        program_work_ms_ += ms;
    }
}

GlRenderer::ViewTarget& GlRenderer::target_for(const Viewport* vp) {
    auto& slot = targets_[vp];
    if (!slot) slot = std::make_unique<ViewTarget>();
    return *slot;
}

void GlRenderer::render_viewport(Viewport& vp) {
    // Called on its own, it is a frame of its own for the statistics.
    bool own_frame = !in_frame_;
    uint64_t t0 = ticks_usec();
    if (own_frame) {
        begin_stats();
        in_frame_ = true;
    }
    render_viewport_now(vp);
    if (own_frame) {
        in_frame_ = false;
        stats_.programs_queued = int(resources_->queued_programs());
        stats_.cpu_ms = double(ticks_usec() - t0) / 1000.0;
        pass_timer_->collect(stats_);
    }
}

void GlRenderer::render_viewport_now(Viewport& vp) {
    ViewTarget& vt = target_for(&vp);
    vt.last_frame = stats_.frame;
    // A 2D-only view is walked too, for the views inside it (a map's picture in the phone).
    const uint64_t walk0 = ticks_usec();
    GlFrame& frame = collected_[&vp].update(&vp, stats_.frame);
    stats_.nodes_walked += collected_[&vp].nodes_walked();
    stats_.gather_ms += double(ticks_usec() - walk0) / 1000.0;
    frame.draw_3d = vp.use_3d;
    // Views inside this one draw first.
    for (Viewport* inner : frame.viewports)
        if (inner->needs_render()) render_viewport_now(*inner);
    const Environment* env =
        frame.camera && frame.camera->environment ? frame.camera->environment.get() : frame.environment;
    frame.environment = env ? env : &default_environment_;
    frame.clear_color = vp.transparent_background ? glm::vec4(0.f) : vp.clear_color;

    vp.canvas().clear();
    vp.draw_2d.emit(vp.canvas());
    frame.canvas = &vp.canvas();

    glm::ivec2 size = vp.size();
    bool has_3d = vp.use_3d && frame.camera;
    // 3D views multisample their HDR picture; 2D views their final one, in the picture they
    // share with the views of their size.
    GlRenderTarget* samples = nullptr;
    if (!has_3d && vp.msaa > 0) {
        SampleTarget& st = samples_2d_[{size.x, size.y, vp.msaa}];
        st.last_frame = stats_.frame;
        if (st.target.ensure(size, GL_RGBA8, vp.msaa, false) && st.target.samples() > 0) samples = &st.target;
    }
    if (!vt.target.ensure(size, GL_RGBA8, has_3d || samples ? 0 : vp.msaa, has_3d)) return;
    if (has_3d) {
        draw_view(frame, size, vt.target.resolved_framebuffer(), true, vp.msaa, false);
    } else {
        if (samples)
            samples->bind_draw();
        else
            vt.target.bind_draw();
        glDisable(GL_SCISSOR_TEST);
        glClearColor(frame.clear_color.r, frame.clear_color.g, frame.clear_color.b, frame.clear_color.a);
        glClear(GL_COLOR_BUFFER_BIT);
        int n = canvas_->draw(vp.canvas(), size, true);
        stats_.canvas_draw_calls += n;
        stats_.draw_calls += n;
        if (samples)
            samples->resolve_into(vt.target, resources_.get());
        else
            vt.target.resolve(resources_.get());
    }
    vp.mark_rendered(reader_);
    ++stats_.viewports_rendered;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::render_seen_views(const GlFrame& f) {
    if (views_waiting_.empty()) return;
    auto seen = [this](const std::shared_ptr<Texture>& t) {
        Viewport* vp = t ? t->source_viewport() : nullptr;
        if (!vp || !vp->needs_render()) return;
        const auto it = std::find_if(views_waiting_.begin(), views_waiting_.end(),
                                     [vp](const WaitingView& w) { return w.view == vp; });
        if (it == views_waiting_.end()) return;
        views_waiting_.erase(it);
        render_viewport_now(*vp);
    };
    for (const std::vector<DrawItem>* items : {&f.opaque, &f.transparent})
        for (const DrawItem& it : *items)
            if (const auto* m = dynamic_cast<const StandardMaterial*>(it.material)) {
                seen(m->albedo_texture);
                seen(m->emission_texture);
            }
}

void GlRenderer::draw_waiting_views() {
    std::vector<WaitingView> views;
    views.swap(views_waiting_);
    for (const WaitingView& w : views)
        if (!w.alive.expired() && w.view->needs_render()) render_viewport_now(*w.view);
}

Image GlRenderer::read_viewport(const Viewport& vp) {
    auto it = targets_.find(&vp);
    if (it == targets_.end() || !it->second->target.resolved_framebuffer()) return Image();
    const GlRenderTarget& t = it->second->target;
    Image img(t.size().x, t.size().y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.resolved_framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.size().x, t.size().y, GL_RGBA, GL_UNSIGNED_BYTE, img.data().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return img; // offscreen pictures are drawn top row first
}

Image GlRenderer::read_screen(glm::ivec2 size) const {
    Image img(size.x, size.y);
    if (img.empty()) return img;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, img.data().data());
    img.flip_vertical();
    return img;
}

// ---------------------------------------------------------------- one view

// Half floats: the software rasteriser packs and unpacks them in one instruction, where the
// packed 11-11-10 format takes a handful of bit operations per channel at every write and
// every tap (the frame's pixel work about 5 % less on one thread, for twice the bytes).
uint32_t GlRenderer::hdr_format() { return GL_RGBA16F; }

void GlRenderer::draw_kept_main_view(GlFrame& f, glm::ivec2 size, double now_s) {
    const Camera3D* camera = f.camera;
    const bool same_camera = kept_camera_ == camera && !kept_camera_life_.expired();
    // A clock that went back (a new tree) or a picture of another size or camera is stale too.
    const bool due = !same_camera || kept_picture_.size() != size || now_s < kept_at_s_ ||
                     now_s - kept_at_s_ >= camera->picture_period_s - 1e-6;
    if (due && kept_picture_.ensure(size, GL_RGBA8, 0, false)) {
        const Canvas* canvas = f.canvas;
        std::vector<const Canvas*> overlays;
        overlays.swap(f.overlays);
        f.canvas = nullptr;
        draw_view(f, size, kept_picture_.resolved_framebuffer(), false, 0, true);
        f.canvas = canvas;
        f.overlays.swap(overlays);
        kept_camera_ = camera;
        kept_camera_life_ = camera->lifetime().token();
        kept_at_s_ = now_s;
        ++stats_.main_pictures_drawn;
    }
    if (kept_picture_.size() != size) { // no target could be made: draw as usual
        draw_view(f, size, 0, false, 0, true);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (!resources_->draw_copy(kept_picture_.color_texture())) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_picture_.resolved_framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    draw_2d(f, size, 0, false);
}

void GlRenderer::draw_view(GlFrame& f, glm::ivec2 size, uint32_t dest_fbo, bool flip, int msaa, bool main_view) {
    const Environment& env = *f.environment;
    glDisable(GL_SCISSOR_TEST);
    bool world = f.draw_3d && f.camera;
    if (!world) {
        glBindFramebuffer(GL_FRAMEBUFFER, dest_fbo);
        glViewport(0, 0, size.x, size.y);
        glClearColor(f.clear_color.r, f.clear_color.g, f.clear_color.b, f.clear_color.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        float aspect = float(size.x) / float(std::max(size.y, 1));
        f.view = f.camera->view_matrix();
        f.projection = f.camera->projection_matrix(aspect);
        if (flip) f.projection = glm::scale(glm::mat4(1.f), glm::vec3(1.f, -1.f, 1.f)) * f.projection;
        f.flip = flip;
        f.camera_position = f.camera->global_position();
        // The main view keeps its still casters' shadows from frame to frame; an offscreen
        // view draws its whole map (one kept map serves one view).
        f.keeps_shadows = keep_shadows_ && main_view;

        // The programs sample a shadow map when a sun of the view casts shadows, lit or not: once
        // it has set (or while nothing casts) they draw with a neutral shadow, rather than every
        // material's program being built anew in the frame the map goes.
        resources_->receive_shadows =
            quality_.shadows && std::any_of(f.suns.begin(), f.suns.end(), [](const auto* s) { return s->shadows; });
        // With no sun to draw the map, the narrower programs leave its lookups out once ready: in
        // frames that follow a light one (the menu's), which can afford that program work. The
        // others keep the programs with the lookups and spend nothing on the twins' books.
        resources_->shadow_map_drawn = shadow_sun(f) != nullptr || program_allowance_ms_ <= 0.0;
        // Their highlights only from the lights that have one (a twilight fill has none).
        const std::vector<DirectionalLight3D*> dirs = view_dir_lights(f);
        resources_->extra_dir_specular = dirs.size() > 1 && dirs[1]->specular > 0.f;
        f.dir_light_count = int(dirs.size());
        f.point_lights = detail::view_point_lights(f, max_lights_);
        target_kind_ = uint32_t(msaa) + 1;
        // Only the main view of a perspective camera tests what occluders hide: the other views
        // are small or seldom drawn.
        f.occlusion_on = occlusion_culling_ && software_raster_ && main_view && f.projection[3][3] == 0.f;
        const uint64_t gather0 = ticks_usec();
        gather_items(f);
        stats_.gather_ms += double(ticks_usec() - gather0) / 1000.0;
        render_seen_views(f);

        {
            GlPassScope timing(*pass_timer_, RenderPass::SHADOW);
            draw_shadows(f);
        }

        // --- the HDR picture ---
        // Packed floats hold the range tone mapping needs in half the memory traffic of
        // RGBA16F; nothing reads the picture's alpha.
        if (!hdr_.ensure(size, msaa > 0 ? GL_RGBA16F : hdr_format(), msaa, true)) return;
        hdr_.bind_draw();
        glDepthMask(GL_TRUE);
        // The sky is drawn wherever the opaque pass leaves the far plane's depth: every pixel
        // gets a colour, so only the depth is cleared (a full-screen write the less).
        const bool sky = env.draw_sky && sky_program();
        glClearColor(f.clear_color.r, f.clear_color.g, f.clear_color.b, 1.f);
        glClear(sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        resources_->set_single_instance_attributes();
        {
            GlPassScope timing(*pass_timer_, RenderPass::OPAQUE);
            draw_items(f, false);
        }
        if (sky) {
            GlPassScope timing(*pass_timer_, RenderPass::SKY);
            draw_sky(f, size);
        }
        {
            GlPassScope timing(*pass_timer_, RenderPass::TRANSPARENT);
            draw_items(f, true);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        hdr_.resolve(resources_.get());
        apply_glow_and_post(f, size, dest_fbo);
    }

    draw_2d(f, size, dest_fbo, flip);
}

void GlRenderer::draw_2d(GlFrame& f, glm::ivec2 size, uint32_t dest_fbo, bool flip) {
    GlPassScope timing(*pass_timer_, RenderPass::CANVAS);
    glBindFramebuffer(GL_FRAMEBUFFER, dest_fbo);
    glViewport(0, 0, size.x, size.y);
    auto draw_canvas = [&](const Canvas* c) {
        if (!c) return;
        int n = canvas_->draw(*c, size, flip);
        stats_.canvas_draw_calls += n;
        stats_.draw_calls += n;
    };
    draw_canvas(f.canvas);
    for (const Canvas* c : f.overlays)
        draw_canvas(c);
    // In a frame under a longer budget than a 60 Hz frame's (the menu's) that can afford it,
    // the canvas programs' pairs with the textures drawn so far that no draw has used yet: the
    // first frame of a screen after the menu then builds no rasteriser code for them.
    if (program_allowance_ms_ > 0.0 && frame_budget_ms_ > DEFAULT_FRAME_BUDGET_MS + 1e-6 &&
        (f.canvas || !f.overlays.empty()))
        canvas_->warm_up([this] { return first_draw_fits(); }, [this](double ms) { count_first_draws(1, ms, true); });
    glBindVertexArray(0);
}

} // namespace kv
