// Frames per second and draw calls of 5,000 instanced boxes plus 100,000 triangles of
// ordinary meshes at 1280x720, lit by a shadow-casting sun, with sky, fog and glow.
// Run with SDL_VIDEODRIVER=offscreen for the software rasteriser.

#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/gl_window.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/node.h"

namespace {

// Builds the window, renderer and scene once per run, draws one untimed frame, then times whole
// frames of the unchanged scene. The locals are destroyed in reverse order, so the scene goes
// before the renderer and the renderer before the window.
void BM_InstancedScene(benchmark::State& state) {
    const glm::ivec2 size(1280, 720);
    auto window = kv::GlWindow::create("bench", size.x, size.y, true);
    if (!window) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return must follow it.
        state.SkipWithError("no GL window");
        return;
    }
    auto renderer = kv::GlRenderer::create();
    if (!renderer) {
        state.SkipWithError("no GL renderer");
        return;
    }
    // The benchmark's argument, 1 or 0, sets only this switch. The sun keeps its own shadows flag
    // on in both runs, so the pair differs in nothing else.
    renderer->set_shadows_enabled(state.range(0) != 0);

    kv::Node root("Root");
    auto* env = root.add_new_child<kv::WorldEnvironment>("Env");
    env->environment = std::make_shared<kv::Environment>();
    env->environment->fog_enabled = true;
    env->environment->fog_density = 0.004f;
    env->environment->tonemap = kv::ToneMapper::ACES;
    env->environment->glow_enabled = true;
    auto* sun = root.add_new_child<kv::DirectionalLight3D>("Sun");
    sun->aim(30.f, 220.f);
    sun->energy = 2.f;
    sun->shadows = true;
    auto* cam = root.add_new_child<kv::Camera3D>("Camera");
    cam->set_position({0.f, 40.f, 90.f});
    cam->look_at({0.f, 0.f, 0.f});

    auto material = std::make_shared<kv::StandardMaterial>();
    material->albedo = {0.8f, 0.7f, 0.6f, 1.f};
    // 5,000 boxes in one instanced draw, each with its own colour.
    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = kv::Mesh::box({1.f, 1.f, 1.f});
    mm->use_colors = true;
    mm->set_instance_count(5000);
    for (size_t i = 0; i < 5000; ++i) {
        // Rows of 100 boxes, 1.6 m apart; i / 100 is an integer division and gives the row. Box
        // 250 is column 50 of row 2: x = 0, z = -36.8.
        float x = float(i % 100) * 1.6f - 80.f, z = float(i / 100) * 1.6f - 40.f;
        mm->set_instance_transform(i, glm::translate(glm::mat4(1.f), {x, 0.5f + float(i % 7) * 0.2f, z}));
        mm->set_instance_color(i, {float(i % 5) / 4.f, float(i % 3) / 2.f, 0.5f, 1.f});
    }
    root.add_new_child<kv::MultiMeshInstance3D>("Boxes", mm, material);
    // 100,000 triangles in 10 meshes.
    for (int k = 0; k < 10; ++k) {
        // Made inside the loop, so each node has a mesh of its own rather than one shared by all
        // ten.
        auto sphere = kv::Mesh::sphere(3.f, 6.f, 100, 51); // 100 x 50 x 2 = 10,000 triangles
        auto* node = root.add_new_child<kv::MeshInstance3D>("Sphere", sphere, material);
        node->set_position({float(k) * 14.f - 63.f, 8.f, -20.f});
    }
    root.add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({400.f, 400.f}), material);

    // Drawn and finished before the loop, so the first timed frame does not pay for the uploads.
    renderer->render_frame(&root, size); // uploads
    glFinish();
    for (auto _ : state) {
        renderer->render_frame(&root, size);
        // Waits until GL has completed the frame; without it an iteration could time little more
        // than the issuing of commands.
        glFinish();
    }
    const kv::RenderStats& s = renderer->stats();
    // kIsRate divides the iterations by the elapsed time: 120 frames in 2 s give 60.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["scene_draw_calls"] = s.scene_draw_calls;
    state.counters["triangles"] = double(s.triangles);
    state.SetLabel(renderer->renderer_string() + (state.range(0) ? ", shadows" : ", no shadows"));
    std::printf("GL renderer: %s\n", window->renderer_string().c_str());
}

// Real time makes the rate count the wait in glFinish, which CPU time of this thread could miss.
BENCHMARK(BM_InstancedScene)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
