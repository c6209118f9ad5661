#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/font.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

std::string source_dir() {
    const char* root = std::getenv("KORVANE_SOURCE_DIR");
    return root ? root : ".";
}

std::shared_ptr<kv::StandardMaterial> lit(glm::vec3 srgb, float roughness = 0.8f) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->albedo = glm::vec4(kv::StandardMaterial::from_srgb(srgb), 1.f);
    m->roughness = roughness;
    return m;
}

class OffscreenRender : public kv::GlTestContext {};

// A street corner at dusk: ground, a building, a sign whose face is a 2D view, a row of
// instanced posts with their own colours, an additive halo, sky, fog, shadows, glow.
std::unique_ptr<kv::Viewport> build_scene(std::shared_ptr<kv::Font> font) {
    auto view = std::make_unique<kv::Viewport>("Shot", glm::ivec2(160, 120));
    view->update_mode = kv::ViewportUpdate::ONCE;

    auto* env_node = view->add_new_child<kv::WorldEnvironment>("WorldEnv");
    auto env = std::make_shared<kv::Environment>();
    env->sky_top_color = {0.06f, 0.09f, 0.24f};
    env->sky_horizon_color = {0.55f, 0.33f, 0.2f};
    env->ground_horizon_color = {0.3f, 0.2f, 0.15f};
    env->ground_bottom_color = {0.05f, 0.04f, 0.03f};
    env->ambient_color = {0.35f, 0.35f, 0.45f};
    env->ambient_energy = 0.6f;
    env->fog_enabled = true;
    env->fog_density = 0.01f;
    env->fog_color = {0.4f, 0.3f, 0.28f};
    env->fog_sky_affect = 0.25f;
    env->tonemap = kv::ToneMapper::ACES;
    env->white = 6.f;
    env->exposure = 1.4f;
    env->glow_enabled = true;
    env->glow_hdr_threshold = 1.4f;
    env->adjustments_enabled = true;
    env->saturation = 1.12f;
    env->contrast = 1.05f;
    env_node->environment = env;

    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->aim(25.f, 250.f);
    sun->color = {1.f, 0.74f, 0.53f};
    sun->energy = 2.5f;
    sun->shadows = true;

    auto* cam = view->add_new_child<kv::Camera3D>("Camera");
    cam->fov_deg = 60.f;
    cam->set_position({6.f, 4.f, 9.f});
    cam->look_at({0.f, 1.f, 0.f});

    view->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({60.f, 60.f}), lit({0.35f, 0.33f, 0.3f}, 0.9f));
    auto* building =
        view->add_new_child<kv::MeshInstance3D>("Building", kv::Mesh::box({3.f, 4.f, 3.f}), lit({0.85f, 0.75f, 0.55f}));
    building->set_position({-1.5f, 2.f, -1.f});
    auto* ball = view->add_new_child<kv::MeshInstance3D>("Ball", kv::Mesh::sphere(0.8f, 1.6f, 24, 12),
                                                         lit({0.2f, 0.45f, 0.8f}, 0.3f));
    ball->set_position({2.f, 0.8f, 1.5f});

    // The sign's face is drawn once by a 2D view.
    auto* face = view->add_new_child<kv::Viewport>("Face", glm::ivec2(128, 64));
    face->use_3d = false;
    face->msaa = 4;
    face->update_mode = kv::ViewportUpdate::ONCE;
    face->clear_color = {0.9f, 0.85f, 0.2f, 1.f};
    face->draw_2d.connect([font](kv::Canvas& c) {
        c.draw_rounded_rect(kv::Rect2(8, 8, 112, 48), {0.1f, 0.1f, 0.3f, 1.f}, {12, 12, 12, 12});
        if (font) c.draw_text(*font, "TAXI", 28, {24, 44}, {1.f, 1.f, 1.f, 1.f});
    });
    auto face_mat = std::make_shared<kv::StandardMaterial>();
    face_mat->albedo_texture = face->texture();
    face_mat->emission_enabled = true;
    face_mat->emission_texture = face->texture();
    face_mat->emission_energy = 0.35f;
    face_mat->cull = kv::CullMode::DISABLED;
    auto* sign = view->add_new_child<kv::MeshInstance3D>("Sign", kv::Mesh::quad({2.4f, 1.2f}), face_mat);
    sign->set_position({0.4f, 2.2f, 0.6f});

    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = kv::Mesh::cylinder(0.12f, 0.12f, 1.6f, 12);
    mm->use_colors = true;
    mm->set_instance_count(5);
    for (size_t i = 0; i < 5; ++i) {
        mm->set_instance_transform(i, glm::translate(glm::mat4(1.f), {3.5f - float(i) * 1.2f, 0.8f, 3.5f}));
        mm->set_instance_color(i, glm::vec4(float(i) / 4.f, 1.f - float(i) / 4.f, 0.3f, 1.f));
    }
    view->add_new_child<kv::MultiMeshInstance3D>("Posts", mm, lit({1.f, 1.f, 1.f}));

    auto halo = std::make_shared<kv::StandardMaterial>();
    halo->unshaded = true;
    halo->blend = kv::BlendMode::ADDITIVE;
    halo->billboard = kv::BillboardMode::ENABLED;
    halo->cull = kv::CullMode::DISABLED;
    halo->fog = false;
    halo->albedo = {1.7f, 1.258f, 0.68f, 1.f};
    halo->albedo_texture = kv::Texture::from_image(kv::make_radial_gradient(
        64, {{0.f, glm::vec4(1.f)}, {0.35f, glm::vec4(0.2f, 0.2f, 0.2f, 1.f)}, {1.f, glm::vec4(0.f, 0.f, 0.f, 1.f)}}));
    halo->albedo_texture->srgb = false;
    auto* glow = view->add_new_child<kv::MeshInstance3D>("Halo", kv::Mesh::quad({1.6f, 1.6f}), halo);
    glow->set_position({3.f, 3.f, 0.f});
    glow->cast_shadow = kv::ShadowCasting::OFF;
    return view;
}

TEST_F(OffscreenRender, LitSceneMatchesTheStoredPicture) {
    auto font = kv::Font::load(source_dir() + "/assets/fonts/IBMPlexSans-Bold.woff2");
    ASSERT_NE(font, nullptr);
    kv::Node root("Root");
    kv::Viewport* view = static_cast<kv::Viewport*>(root.add_child(build_scene(font)));
    renderer_->set_shader_time(0.0);
    renderer_->render_frame(&root, {64, 64});
    EXPECT_EQ(view->render_count(), 1u);
    // Drawn once: a second frame leaves it alone.
    renderer_->render_frame(&root, {64, 64});
    EXPECT_EQ(view->render_count(), 1u);

    kv::Image shot = view->get_image();
    ASSERT_EQ(shot.width(), 160);
    ASSERT_EQ(shot.height(), 120);
    std::string fixture = source_dir() + "/tests/fixtures/render/lit_scene.png";
    if (std::getenv("KORVANE_UPDATE_FIXTURES")) {
        ASSERT_TRUE(shot.save_png(fixture));
    }
    auto expected = kv::Image::load(fixture);
    ASSERT_TRUE(expected.has_value()) << "missing " << fixture;
    // The same Mesa build gives the same pixels; allow a little for other builds.
    double share = kv::Image::differing_share(shot, *expected, 12);
    if (share > 0.01) shot.save_png(::testing::TempDir() + "lit_scene_actual.png");
    EXPECT_LT(share, 0.01) << "picture differs; actual written to " << ::testing::TempDir();
}

// Under a sky the picture's colour is not cleared between frames: the sky must take every
// pixel the opaque pass leaves, so what a frame drew never shows in the next.
TEST_F(OffscreenRender, WhatAFrameDrewIsGoneFromTheNextUnderTheSky) {
    kv::Node root("Root");
    const kv::test::ShotView shot = kv::test::add_shot_view(root, {64, 48}, 0.8f);
    auto* env = shot.view->find_child_as<kv::WorldEnvironment>("Env");
    env->environment->draw_sky = true;
    env->environment->background_color = {1.f, 0.f, 1.f}; // would show wherever the sky did not draw
    shot.camera->set_position({0.f, 1.f, 4.f});
    shot.camera->look_at({0.f, 1.f, 0.f});
    auto* block =
        shot.view->add_new_child<kv::MeshInstance3D>("Block", kv::Mesh::box({3.f, 2.f, 1.f}), lit({0.9f, 0.2f, 0.1f}));
    block->set_position({0.f, 1.f, 0.f});
    const kv::Image with_block = render_shot(*shot.view, "sky_cover_block");
    block->set_visible(false);
    const kv::Image after = render_shot(*shot.view, "sky_cover_after");
    // The same view drawn without the block from the start, in a renderer of its own frames.
    kv::Node fresh_root("Fresh");
    const kv::test::ShotView fresh = kv::test::add_shot_view(fresh_root, {64, 48}, 0.8f);
    fresh.view->find_child_as<kv::WorldEnvironment>("Env")->environment->draw_sky = true;
    fresh.camera->set_position({0.f, 1.f, 4.f});
    fresh.camera->look_at({0.f, 1.f, 0.f});
    const kv::Image sky_only = render_shot(*fresh.view, "sky_cover_fresh");
    ASSERT_GT(kv::Image::differing_share(with_block, sky_only, 8), 0.1); // the block was drawn
    EXPECT_LT(kv::Image::differing_share(after, sky_only, 2), 0.001);
}

TEST_F(OffscreenRender, GlowWithNothingAboveItsThresholdLeavesThePictureAlone) {
    auto shot = [&](bool glow, kv::GlowBlend blend) {
        kv::Node root("Root");
        auto* view = static_cast<kv::Viewport*>(root.add_child(build_scene(nullptr)));
        auto* env_node = view->find_child_as<kv::WorldEnvironment>("WorldEnv");
        env_node->environment->glow_enabled = glow;
        env_node->environment->glow_hdr_threshold = 1000.f; // nothing is that bright
        env_node->environment->glow_blend = blend;
        renderer_->render_viewport(*view);
        return view->get_image();
    };
    const kv::Image plain = shot(false, kv::GlowBlend::SOFT_LIGHT);
    for (kv::GlowBlend blend : {kv::GlowBlend::ADDITIVE, kv::GlowBlend::SOFT_LIGHT, kv::GlowBlend::SCREEN}) {
        SCOPED_TRACE(int(blend));
        EXPECT_LT(kv::Image::differing_share(shot(true, blend), plain, 3), 0.001);
    }
}

// The post pass's sRGB encode stays within a level of the exact curve over the whole range,
// both sides of the linear toe's end and at the ends.
TEST_F(OffscreenRender, ThePictureIsEncodedWithinALevelOfTheSrgbCurve) {
    auto exact = [](float c) {
        const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f;
        return int(std::lround(std::clamp(s, 0.f, 1.f) * 255.f));
    };
    const float values[] = {0.f,   0.001f, 0.0031f, 0.0032f, 0.006f, 0.01f, 0.02f, 0.035f,  0.05f,
                            0.08f, 0.12f,  0.18f,   0.214f,  0.3f,   0.42f, 0.5f,  0.61f,   0.73f,
                            0.8f,  0.87f,  0.93f,   0.97f,   0.99f,  1.f,   1.5f,  0.0008f, 0.0045f};
    static_assert(std::size(values) % 3 == 0);
    for (size_t i = 0; i < std::size(values); i += 3) {
        const glm::vec3 linear(values[i], values[i + 1], values[i + 2]);
        kv::Node root("Root");
        const kv::test::ShotView shot = kv::test::add_shot_view(root, {8, 8});
        shot.view->clear_color = glm::vec4(linear, 1.f); // the picture's linear colour where nothing is drawn
        const kv::Image img = render_shot(*shot.view, "srgb_encode");
        ASSERT_FALSE(img.empty());
        const glm::u8vec4 p = img.pixel(4, 4);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "linear " << linear[k]);
            EXPECT_NEAR(int(p[k]), exact(linear[k]), 1);
        }
    }
}

TEST_F(OffscreenRender, SceneCountsDrawCallsAndInstancesOncePerBatch) {
    kv::Node root("Root");
    kv::Viewport* view = static_cast<kv::Viewport*>(root.add_child(build_scene(nullptr)));
    renderer_->render_viewport(*view);
    const kv::RenderStats& s = renderer_->stats();
    // Ground, building, ball, sign, one instanced draw for five posts, the halo.
    EXPECT_EQ(s.scene_draw_calls, 6);
    EXPECT_EQ(s.instances_drawn, 5);
    EXPECT_GT(s.shadow_draw_calls, 0);
    renderer_->set_shadows_enabled(false);
    renderer_->render_viewport(*view);
    EXPECT_EQ(renderer_->stats().shadow_draw_calls, 0);
    renderer_->set_shadows_enabled(true);
}

TEST_F(OffscreenRender, TwoDimensionalViewDrawsItsCanvasAndCanBeSaved) {
    kv::Node root("Root");
    auto* face = root.add_new_child<kv::Viewport>("Face", glm::ivec2(40, 20));
    face->use_3d = false;
    face->clear_color = {0.f, 0.f, 1.f, 1.f};
    face->draw_2d.connect([](kv::Canvas& c) { c.draw_rect(kv::Rect2(0, 0, 20, 10), {1.f, 0.f, 0.f, 1.f}); });
    renderer_->render_frame(&root, {64, 64});
    kv::Image img = face->get_image();
    ASSERT_FALSE(img.empty());
    // Top-left is the red rectangle, bottom-right the blue background: rows run from the top.
    EXPECT_EQ(img.pixel(2, 2), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(img.pixel(35, 15), glm::u8vec4(0, 0, 255, 255));
    std::string path = ::testing::TempDir() + "face.png";
    ASSERT_TRUE(face->save_png(path));
    auto back = kv::Image::load(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(kv::Image::max_channel_difference(img, *back), 0);
    std::remove(path.c_str());
}

// Multisampled 2D views of one size share their multisampled picture: each still ends with its
// own, edges blended, and one of another size with its own too.
TEST_F(OffscreenRender, MultisampledViewsOfOneSizeEachKeepTheirOwnPicture) {
    kv::Node root("Root");
    struct Case {
        const char* name;
        glm::ivec2 size;
        glm::vec4 background, shape;
    };
    const Case cases[] = {
        {"A", {32, 16}, {0.f, 0.f, 1.f, 1.f}, {1.f, 0.f, 0.f, 1.f}},
        {"B", {32, 16}, {0.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
        {"C", {24, 16}, {1.f, 1.f, 0.f, 1.f}, {0.f, 0.f, 0.f, 1.f}},
    };
    std::vector<kv::Viewport*> views;
    for (const Case& c : cases) {
        auto* v = root.add_new_child<kv::Viewport>(c.name, c.size);
        v->use_3d = false;
        v->msaa = 4;
        v->update_mode = kv::ViewportUpdate::ONCE;
        v->clear_color = c.background;
        const glm::vec4 shape = c.shape;
        v->draw_2d.connect([shape](kv::Canvas& canvas) { canvas.draw_rect(kv::Rect2(0, 0, 10.5f, 16), shape); });
        views.push_back(v);
    }
    renderer_->render_frame(&root, {64, 64});
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const kv::Image img = views[i]->get_image();
        ASSERT_EQ(img.width(), cases[i].size.x);
        const glm::u8vec4 shape(cases[i].shape * 255.f), background(cases[i].background * 255.f);
        EXPECT_EQ(img.pixel(4, 8), shape);
        EXPECT_EQ(img.pixel(20, 8), background);
        const glm::u8vec4 edge = img.pixel(10, 8); // half covered
        EXPECT_NE(edge, shape);
        EXPECT_NE(edge, background);
    }
}

// A view inside a 2D-only view (a map's picture inside a phone's screen) draws before it, as
// one inside a 3D view does.
TEST_F(OffscreenRender, AViewInsideATwoDimensionalViewDrawsFirst) {
    kv::Node root("Root");
    auto* outer = root.add_new_child<kv::Viewport>("Screen", glm::ivec2(40, 20));
    outer->use_3d = false;
    auto* inner = outer->add_new_child<kv::Viewport>("Picture", glm::ivec2(8, 8));
    inner->use_3d = false;
    inner->update_mode = kv::ViewportUpdate::ONCE;
    inner->clear_color = {0.f, 1.f, 0.f, 1.f};
    renderer_->render_frame(&root, {64, 64});
    EXPECT_EQ(outer->render_count(), 1u);
    ASSERT_EQ(inner->render_count(), 1u);
    EXPECT_EQ(inner->get_image().pixel(4, 4), glm::u8vec4(0, 255, 0, 255));
    renderer_->render_frame(&root, {64, 64}); // drawn once, as asked
    EXPECT_EQ(inner->render_count(), 1u);
}

// A disc clip: what is drawn inside a clip with half-side corners shows only within the
// circle, anti-aliased at its rim; a nested square clip keeps the disc, and a later
// unclipped shape is whole again.
TEST_F(OffscreenRender, RoundClipKeepsShapesInsideTheDisc) {
    kv::Node root("Root");
    auto* face = root.add_new_child<kv::Viewport>("Disc", glm::ivec2(64, 64));
    face->use_3d = false;
    face->clear_color = {0.f, 0.f, 1.f, 1.f};
    face->draw_2d.connect([](kv::Canvas& c) {
        c.push_clip(kv::Rect2(0, 0, 40, 40), 20.f);
        c.push_clip(kv::Rect2(0, 0, 40, 40));
        c.draw_rect(kv::Rect2(0, 0, 64, 64), {1.f, 0.f, 0.f, 1.f});
        c.pop_clip();
        c.pop_clip();
        c.draw_rect(kv::Rect2(44, 44, 20, 20), {0.f, 1.f, 0.f, 1.f});
    });
    renderer_->render_frame(&root, {64, 64});
    kv::Image img = face->get_image();
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img.pixel(20, 20), glm::u8vec4(255, 0, 0, 255)); // centre of the disc
    EXPECT_EQ(img.pixel(20, 1), glm::u8vec4(255, 0, 0, 255));  // just inside its top
    EXPECT_EQ(img.pixel(2, 2), glm::u8vec4(0, 0, 255, 255));   // the square's corner, outside
    EXPECT_EQ(img.pixel(37, 37), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(img.pixel(50, 50), glm::u8vec4(0, 255, 0, 255)); // no clip left
    // A pixel on the rim (its centre 0.2 px inside the circle) blends both colours.
    const glm::u8vec4 rim = img.pixel(6, 5);
    EXPECT_GT(rim.r, 40);
    EXPECT_LT(rim.r, 250);
    EXPECT_GT(rim.b, 5);
}

} // namespace

TEST_F(OffscreenRender, LiveGpuCountsFollowUploadsAndTheDeletionOfFreedResources) {
    const kv::GpuCounts before = kv::gpu_live_counts();
    auto root = std::make_unique<kv::Node>("Root");
    root->add_new_child<kv::Camera3D>("Camera")->set_position({0.f, 0.f, 5.f});
    auto material = std::make_shared<kv::StandardMaterial>();
    material->albedo_texture = std::make_shared<kv::Texture>(kv::Image(8, 4));
    root->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({1.f, 1.f, 1.f}), material);
    renderer_->render_frame(root.get(), {64, 64});
    const kv::GpuCounts drawn = kv::gpu_live_counts();
    EXPECT_EQ(drawn.buffers - before.buffers, 4); // positions, normals, uvs and indices
    EXPECT_EQ(drawn.textures - before.textures, 1);
    EXPECT_GE(drawn.bytes - before.bytes, 8 * 4 * 4 + 24 * 3 * 4);
    // Freed with its scene, the box is deleted at the next frame and counts no more.
    material.reset();
    root.reset();
    kv::Node empty("Empty");
    renderer_->render_frame(&empty, {64, 64});
    EXPECT_EQ(kv::gpu_live_counts(), before);
}
