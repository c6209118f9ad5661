// The renderer's cheaper paths must keep the picture: lights reach only the items they can
// light, the glow chain spreads as far whatever size it starts at, the scene programs
// chosen per material and per frame follow the shadow and sRGB settings, and pass timing
// reports the passes a frame drew.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/render_quality.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

constexpr glm::ivec2 SHOT{320, 240};

class RenderSpeed : public kv::GlTestContext {
protected:
    void SetUp() override {
        kv::GlTestContext::SetUp();
        saved_ = kv::RenderQuality::current();
    }
    void TearDown() override { kv::RenderQuality::set_current(saved_); }

    // A dark view from straight above the origin (x to the right of the picture, z down it).
    kv::Viewport* dark_view(kv::Node& root, float height) {
        const kv::test::ShotView shot = kv::test::add_shot_view(root, SHOT, 0.02f);
        camera = shot.camera;
        camera->set_position({0.f, height, height * 0.3f});
        camera->look_at({0.f, 0.f, 0.f});
        return shot.view;
    }

    // Where a world point falls in the picture (rows from the top).
    glm::ivec2 pixel_of(glm::vec3 p) const {
        glm::vec4 c =
            camera->projection_matrix(float(SHOT.x) / float(SHOT.y)) * camera->view_matrix() * glm::vec4(p, 1.f);
        glm::vec2 ndc = glm::vec2(c) / c.w;
        return {int((ndc.x * 0.5f + 0.5f) * float(SHOT.x)), int((0.5f - ndc.y * 0.5f) * float(SHOT.y))};
    }

    static int brightest(const kv::Image& img, glm::ivec2 at, int radius) {
        int best = 0;
        for (int y = std::max(at.y - radius, 0); y <= std::min(at.y + radius, img.height() - 1); ++y)
            for (int x = std::max(at.x - radius, 0); x <= std::min(at.x + radius, img.width() - 1); ++x) {
                glm::u8vec4 p = img.pixel(x, y);
                best = std::max({best, int(p.r), int(p.g), int(p.b)});
            }
        return best;
    }

    kv::Camera3D* camera = nullptr;
    kv::RenderQuality saved_;
};

TEST_F(RenderSpeed, ASpotLightsEveryItemItsConeTouchesAndNothingElse) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 14.f);
    // A spot 8 m up shining straight down with a 30 degree cone: at the height of the box
    // tops (1 m) it lights a disc of 4.04 m radius.
    auto* spot = view->add_new_child<kv::SpotLight3D>("Spot");
    spot->set_transform(glm::rotate(glm::translate(glm::mat4(1.f), {0.f, 8.f, 0.f}), -1.5707963f, {1.f, 0.f, 0.f}));
    spot->range_m = 9.5f;
    spot->angle_deg = 30.f;
    spot->attenuation = 0.5f;
    spot->angle_attenuation = 0.2f;
    spot->energy = 6.f;
    struct Case {
        const char* what;
        glm::vec3 at;
        bool lit;
    };
    // Boxes of 1 m standing on nothing, so only the light and the ambient show them.
    const std::vector<Case> cases = {
        {"under the light", {0.f, 0.5f, 0.f}, true},
        // Its centre is 33 degrees off the axis; the foot of its side toward the light, 28.8.
        {"across the cone's edge", {4.9f, 0.5f, 0.f}, true},
        {"off to the side", {0.f, 0.5f, 6.f}, false},
        {"in the cone beyond the range", {-3.5f, -3.f, 0.f}, false},
    };
    auto white = std::make_shared<kv::StandardMaterial>();
    white->albedo = {1.f, 1.f, 1.f, 1.f};
    for (const Case& c : cases) {
        auto* box = view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({1.f, 1.f, 1.f}), white);
        box->set_position(c.at);
    }
    const kv::Image shot = render_shot(*view, "spot_reach");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int peak = brightest(shot, pixel_of(c.at), 12); // the whole box
        if (c.lit)
            EXPECT_GT(peak, 60); // the ambient alone gives 38
        else
            EXPECT_LT(peak, 45);
    }
}

// The lit programs leave out the highlights of the directional lights after the first when
// those have none (a twilight fill): one that has one must still give it, and one without
// must still light the diffuse.
TEST_F(RenderSpeed, ASecondSunGivesItsHighlightOnlyWhenItHasOne) {
    struct Case {
        const char* what;
        float specular;
    };
    const std::vector<Case> cases = {{"a second sun with a highlight", 1.f}, {"a second sun without", 0.f}};
    int peak[2] = {0, 0};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        kv::Node root("Root");
        kv::Viewport* view = dark_view(root, 10.f);
        // The first sun, low and dim with no highlight of its own; the second from above the
        // camera, so that its highlight shows on the top of the ball.
        auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
        sun->shadows = true;
        sun->aim(10.f, 90.f);
        sun->energy = 0.05f;
        sun->specular = 0.f;
        auto* second = view->add_new_child<kv::DirectionalLight3D>("Second");
        second->aim(73.f, 0.f);
        second->energy = 0.4f;
        second->specular = cases[i].specular;
        auto glossy = std::make_shared<kv::StandardMaterial>();
        glossy->albedo = {0.3f, 0.3f, 0.3f, 1.f};
        glossy->roughness = 0.15f;
        glossy->specular = 1.f;
        view->add_new_child<kv::MeshInstance3D>("Ball", kv::Mesh::sphere(1.5f, 3.f, 32, 16), glossy);
        const kv::Image shot = render_shot(*view, std::string("second_sun_specular_") + (i == 0 ? "on" : "off"));
        peak[i] = brightest(shot, pixel_of({0.f, 0.f, 0.f}), 30);
    }
    EXPECT_GT(peak[0], peak[1] + 40); // the highlight
    EXPECT_GT(peak[1], 20);           // the diffuse light is there without it
}

TEST_F(RenderSpeed, TheShadowMapKeepsTheFacesTheViewDraws) {
    // A sheet 3 m above the ground under a sun 45 degrees up: its shadow must fall on the
    // ground whether its front faces the sun or, drawn from both sides, its back does.
    struct Case {
        const char* what;
        bool face_down;
        kv::CullMode cull;
    };
    const std::vector<Case> cases = {
        {"a one-sided roof facing the sun", false, kv::CullMode::BACK},
        {"a two-sided sheet with its back to the sun", true, kv::CullMode::DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv::Node root("Root");
        kv::Viewport* view = dark_view(root, 16.f);
        auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
        sun->shadows = true;
        sun->aim(45.f, 0.f);
        auto white = std::make_shared<kv::StandardMaterial>();
        white->albedo = {1.f, 1.f, 1.f, 1.f};
        auto* ground = view->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({30.f, 30.f}), white);
        ground->cast_shadow = kv::ShadowCasting::OFF;
        auto sheet_material = std::make_shared<kv::StandardMaterial>(*white);
        sheet_material->cull = c.cull;
        auto* sheet = view->add_new_child<kv::MeshInstance3D>("Sheet", kv::Mesh::plane({2.f, 2.f}), sheet_material);
        glm::mat4 t = glm::translate(glm::mat4(1.f), {0.f, 3.f, 0.f});
        if (c.face_down) t = glm::rotate(t, 3.1415927f, {1.f, 0.f, 0.f});
        sheet->set_transform(t);
        const kv::Image shot = render_shot(*view, std::string("shadow_sheet_") + (c.face_down ? "down" : "up"));
        // Where the sun's ray through the sheet's centre meets the ground, and as far the
        // other way from the sheet.
        const glm::vec3 d = sun->direction();
        const glm::vec3 shade = glm::vec3(0.f, 3.f, 0.f) + d * (3.f / -d.y);
        const glm::vec3 lit(-shade.x, 0.f, -shade.z);
        EXPECT_GT(brightest(shot, pixel_of(lit), 2), 100);
        EXPECT_LT(brightest(shot, pixel_of(shade), 2), 60);
    }
}

// Two opaque planes in the very same place: the one drawn first keeps the pixels (equal depth
// fails the test), so the picture tells the drawing order. They stand as near as each other
// and their programs differ: only the priority can put either one first.
TEST_F(RenderSpeed, OpaqueDrawsFollowTheirRenderPriorityAcrossPrograms) {
    for (const bool red_first : {true, false}) {
        SCOPED_TRACE(red_first ? "red at the lower priority" : "green at the lower priority");
        kv::Node root("Root");
        kv::Viewport* view = dark_view(root, 10.f);
        auto red = std::make_shared<kv::StandardMaterial>();
        red->albedo = {1.f, 0.f, 0.f, 1.f};
        red->unshaded = true;
        auto green = std::make_shared<kv::StandardMaterial>();
        green->albedo = {0.f, 1.f, 0.f, 1.f};
        green->emission_enabled = true;
        green->emission = {0.f, 1.f, 0.f};
        (red_first ? green : red)->render_priority = 1;
        view->add_new_child<kv::MeshInstance3D>("Red", kv::Mesh::plane({6.f, 6.f}), red);
        view->add_new_child<kv::MeshInstance3D>("Green", kv::Mesh::plane({6.f, 6.f}), green);
        const kv::Image shot = render_shot(*view, red_first ? "priority_red_first" : "priority_green_first");
        const glm::u8vec4 p = shot.pixel(SHOT.x / 2, SHOT.y / 2);
        if (red_first) {
            EXPECT_GT(int(p.r), 150);
            EXPECT_LT(int(p.g), 60);
        } else {
            EXPECT_GT(int(p.g), 150);
            EXPECT_LT(int(p.r), 60);
        }
    }
}

TEST_F(RenderSpeed, ACasterOutOfViewStillShadowsTheGroundInView) {
    // A tall shadow-only post (as the model set's shadow twins) beyond the edge of the view,
    // the sun behind it: its shadow runs into the picture and must be there.
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 16.f);
    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->shadows = true;
    sun->aim(40.f, 0.f);
    const glm::vec3 d = sun->direction();
    const glm::vec3 across = glm::normalize(glm::vec3(d.x, 0.f, d.z)); // where shadows fall
    auto white = std::make_shared<kv::StandardMaterial>();
    white->albedo = {1.f, 1.f, 1.f, 1.f};
    auto* ground = view->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({80.f, 80.f}), white);
    ground->cast_shadow = kv::ShadowCasting::OFF;
    auto* post = view->add_new_child<kv::MeshInstance3D>("Post", kv::Mesh::box({1.5f, 24.f, 1.5f}), white);
    post->set_position(-across * 20.f + glm::vec3(0.f, 12.f, 0.f));
    post->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
    const glm::ivec2 foot = pixel_of(-across * 20.f);
    ASSERT_FALSE(foot.x >= 0 && foot.x < SHOT.x && foot.y >= 0 && foot.y < SHOT.y) << "the post must stand out of view";
    const kv::Image shot = render_shot(*view, "shadow_from_out_of_view");
    // The shadow's line across the middle of the picture, and beside it.
    EXPECT_LT(brightest(shot, pixel_of({0.f, 0.f, 0.f}), 1), 60);
    const glm::vec3 side = glm::normalize(glm::cross(across, glm::vec3(0.f, 1.f, 0.f))) * 4.f;
    EXPECT_GT(brightest(shot, pixel_of(side), 1), 100);
}

TEST_F(RenderSpeed, TheGlowSpreadsAsFarWhenItsChainStartsAtAQuarter) {
    // One bright square in the dark: the glow around it, sampled along a line away from it,
    // must keep its strength and its reach when the chain starts at a quarter of the view.
    // (An eighth, for the cheaper presets, is coarser and spreads wider.)
    auto glow_profile = [&](int divisor) {
        kv::RenderQuality q = kv::RenderQuality::current();
        q.glow = true;
        q.glow_divisor = divisor;
        kv::RenderQuality::set_current(q);
        kv::Node root("Root");
        kv::Viewport* view = dark_view(root, 20.f);
        auto& env = *view->find_child_as<kv::WorldEnvironment>("Env")->environment;
        env.glow_enabled = true;
        env.glow_hdr_threshold = 1.f;
        env.glow_intensity = 0.8f;
        env.glow_blend = kv::GlowBlend::ADDITIVE;
        auto hot = std::make_shared<kv::StandardMaterial>();
        hot->unshaded = true;
        hot->albedo = {8.f, 6.f, 3.f, 1.f};
        view->add_new_child<kv::MeshInstance3D>("Hot", kv::Mesh::box({1.f, 0.1f, 1.f}), hot);
        const kv::Image shot = render_shot(*view, "glow_divisor_" + std::to_string(divisor));
        const glm::ivec2 c = pixel_of({0.f, 0.f, 0.f});
        std::vector<int> profile;
        for (int dx : {6, 10, 16, 24})
            profile.push_back(shot.pixel(c.x + dx, c.y).g);
        return profile;
    };
    const std::vector<int> half = glow_profile(2);
    ASSERT_GT(half[0], 20) << "the glow must show next to the square";
    {
        const std::vector<int> p = glow_profile(4);
        for (size_t i = 0; i < half.size(); ++i)
            EXPECT_NEAR(p[i], half[i], 12 + half[i] / 4)
                << "at sample " << i << " (" << p[i] << " against " << half[i] << ")";
    }
}

// The smaller glow levels lie inside larger textures (GlowLayout): an evenly bright picture must
// keep its glow even up to its edges and corners, for levels both placed and at their corner.
TEST_F(RenderSpeed, TheGlowOfAnEvenPictureStaysEvenUpToItsEdges) {
    struct Case {
        glm::ivec2 size;
        int divisor;
    };
    for (const Case c :
         {Case{{160, 120}, 4}, Case{{150, 94}, 4}, Case{{150, 94}, 2}, Case{{1100, 90}, 4}, Case{{90, 1100}, 8}}) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << " divisor " << c.divisor);
        kv::RenderQuality q = kv::RenderQuality::current();
        q.glow = true;
        q.glow_divisor = c.divisor;
        kv::RenderQuality::set_current(q);
        for (kv::GlowBlend blend : {kv::GlowBlend::ADDITIVE, kv::GlowBlend::SOFT_LIGHT}) {
            SCOPED_TRACE(int(blend));
            kv::Node root("Root");
            const kv::test::ShotView shot = kv::test::add_shot_view(root, c.size);
            shot.view->clear_color = {0.6f, 0.45f, 0.3f, 1.f}; // nothing drawn: the whole picture
            auto& env = *shot.view->find_child_as<kv::WorldEnvironment>("Env")->environment;
            env.glow_enabled = true;
            env.glow_hdr_threshold = 0.25f;
            env.glow_blend = blend;
            env.tonemap = kv::ToneMapper::ACES;
            const kv::Image img = render_shot(*shot.view, "glow_even");
            ASSERT_EQ(img.width(), c.size.x);
            const glm::u8vec4 middle = img.pixel(c.size.x / 2, c.size.y / 2);
            int worst = 0;
            for (int y = 0; y < c.size.y; ++y)
                for (int x = 0; x < c.size.x; ++x) {
                    const glm::u8vec4 p = img.pixel(x, y);
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(int(p[k]) - int(middle[k])));
                }
            EXPECT_LE(worst, 1);
        }
    }
}

TEST_F(RenderSpeed, AShadowFallsOnlyWhereASunCastsItOnAMaterialThatReceivesIt) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 16.f);
    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->aim(50.f, 270.f);
    auto ground = std::make_shared<kv::StandardMaterial>();
    view->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({30.f, 30.f}), ground);
    // A box held 3 m up: its shadow falls beside it, along the sun's way.
    auto* box = view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({2.f, 0.5f, 2.f}));
    box->set_position({0.f, 3.f, 0.f});
    const glm::vec3 d = sun->direction();
    const glm::vec3 shade = glm::vec3(0.f, 3.f, 0.f) + d * (3.f / -d.y);
    const glm::vec3 open = glm::vec3(-shade.x, 0.f, -shade.z);
    struct Case {
        const char* what;
        bool sun_shadows;
        bool receives;
        bool shadowed;
    };
    // In this order, so that each change of a flag must reach the next frame's programs.
    const Case cases[] = {
        {"a sun with shadows", true, true, true},     {"a ground that receives none", true, false, false},
        {"receiving again", true, true, true},        {"a sun without shadows", false, true, false},
        {"the sun's shadows back", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sun->shadows = c.sun_shadows;
        ground->receive_shadows = c.receives;
        const kv::Image shot = render_shot(*view, std::string("shadow_") + (c.shadowed ? "on" : "off"));
        const int lit = shot.pixel(pixel_of(open).x, pixel_of(open).y).g;
        const int under = shot.pixel(pixel_of(shade).x, pixel_of(shade).y).g;
        ASSERT_GT(lit, 100);
        if (c.shadowed)
            EXPECT_LT(under, lit / 2);
        else
            EXPECT_NEAR(under, lit, 6);
    }
}

// Items of one material are each drawn with the work that can reach them, in one frame: the
// near tile keeps the shadow that falls on it and the lamp's light, and the far box, beyond
// the sun's shadow map and the lamp's range, looks exactly as it does with neither.
TEST_F(RenderSpeed, ItemsOfOneMaterialEachTakeTheShadowAndLightsThatReachThem) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 6.f);
    camera->set_position({0.f, 6.f, 12.f});
    camera->look_at({0.f, 0.f, -50.f});
    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->aim(60.f, 180.f);
    sun->shadows = true;
    sun->shadow_max_distance_m = 30.f;
    auto* lamp = view->add_new_child<kv::OmniLight3D>("Lamp");
    lamp->set_position({2.f, 1.5f, 0.f});
    lamp->range_m = 5.f;
    auto ground = std::make_shared<kv::StandardMaterial>();
    ground->albedo = {0.6f, 0.6f, 0.6f, 1.f};
    view->add_new_child<kv::MeshInstance3D>("Near", kv::Mesh::plane({8.f, 8.f}), ground);
    auto* far = view->add_new_child<kv::MeshInstance3D>("Far", kv::Mesh::box({60.f, 60.f, 60.f}), ground);
    far->set_position({0.f, 30.f, -300.f});
    auto* sheet = view->add_new_child<kv::MeshInstance3D>("Sheet", kv::Mesh::box({2.f, 0.1f, 2.f}));
    sheet->set_position({-2.f, 2.f, 0.f});
    sheet->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
    const glm::vec3 d = sun->direction();
    const glm::vec3 shade = glm::vec3(-2.f, 2.f, 0.f) + d * (2.f / -d.y);
    const glm::vec3 open(-2.f, 0.f, 3.f), lit(2.f, 0.f, 0.f), beyond(0.f, 20.f, -270.f);
    auto green = [&](const kv::Image& img, glm::vec3 p) { return int(img.pixel(pixel_of(p).x, pixel_of(p).y).g); };
    lamp->energy = 4.f;
    const kv::Image both = render_shot(*view, "reach_both");
    sun->shadows = false;
    lamp->energy = 0.f;
    const kv::Image neither = render_shot(*view, "reach_neither");
    EXPECT_LT(green(both, shade), green(both, open) / 2);
    EXPECT_NEAR(green(neither, shade), green(neither, open), 6);
    EXPECT_GT(green(both, lit), green(neither, lit) + 30);
    ASSERT_GT(green(neither, beyond), 40);
    EXPECT_EQ(green(both, beyond), green(neither, beyond));
}

TEST_F(RenderSpeed, AnInstancedCopyIsLitAsTheSameMeshDrawnAlone) {
    // Turned, stretched unevenly and mirrored: single draws turn normals by a matrix made on
    // the CPU, instances by the cofactors in the vertex program.
    const glm::mat4 t = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1.f), {0.5f, 1.f, 0.f}), 0.7f, {0.3f, 1.f, 0.2f}), {-1.6f, 0.7f, 1.2f});
    auto shot = [&](bool instanced) {
        kv::Node root("Root");
        kv::Viewport* view = dark_view(root, 8.f);
        auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
        sun->aim(65.f, 160.f);
        auto* lamp = view->add_new_child<kv::OmniLight3D>("Lamp");
        lamp->set_position({-2.f, 3.f, 2.f});
        lamp->energy = 3.f;
        auto shiny = std::make_shared<kv::StandardMaterial>();
        shiny->roughness = 0.3f;
        shiny->cull = kv::CullMode::DISABLED;
        auto mesh = kv::Mesh::sphere(1.f, 2.f, 24, 12);
        if (instanced) {
            auto mm = std::make_shared<kv::MultiMesh>();
            mm->mesh = mesh;
            mm->set_instance_count(1);
            mm->set_instance_transform(0, t);
            view->add_new_child<kv::MultiMeshInstance3D>("Copies", mm, shiny);
        } else {
            view->add_new_child<kv::MeshInstance3D>("Alone", mesh, shiny)->set_transform(t);
        }
        kv::Image img = render_shot(*view, instanced ? "normals_instanced" : "normals_alone");
        return img;
    };
    const kv::Image alone = shot(false), copy = shot(true);
    ASSERT_GT(brightest(alone, pixel_of({0.5f, 1.f, 0.f}), 20), 100);
    EXPECT_LT(kv::Image::differing_share(copy, alone, 4), 0.002);
}

TEST_F(RenderSpeed, ATexturesSrgbFlagDecidesHowItsTexelsAreRead) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 16.f);
    auto& env = *view->find_child_as<kv::WorldEnvironment>("Env")->environment;
    env.tonemap = kv::ToneMapper::LINEAR;
    auto grey = kv::Texture::from_image(kv::Image(4, 4, {128, 128, 128, 255}));
    auto face = std::make_shared<kv::StandardMaterial>();
    face->unshaded = true;
    face->albedo_texture = grey;
    face->emission_enabled = true;
    face->emission_texture = grey;
    face->emission = {0.f, 0.f, 0.f};
    view->add_new_child<kv::MeshInstance3D>("Face", kv::Mesh::plane({10.f, 10.f}), face);
    auto centre = [&] {
        renderer_->render_viewport(*view);
        const glm::ivec2 c = pixel_of({0.f, 0.f, 0.f});
        return int(view->get_image().pixel(c.x, c.y).g);
    };
    // The picture is written in sRGB: a texel read as sRGB comes back as it was; read as
    // linear, 0.5 is shown as 188.
    EXPECT_NEAR(centre(), 128, 3);
    grey->srgb = false;
    EXPECT_NEAR(centre(), 188, 3);
    grey->srgb = true;
    EXPECT_NEAR(centre(), 128, 3);
}

TEST_F(RenderSpeed, PassTimingReportsThePassesAFrameDrewAndNothingWhenOff) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 20.f);
    auto& env = *view->find_child_as<kv::WorldEnvironment>("Env")->environment;
    env.glow_enabled = true;
    env.draw_sky = true;
    view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({1.f, 1.f, 1.f}));
    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->shadows = true;
    sun->aim(40.f, 30.f);
    const int drawn[] = {int(kv::RenderPass::SHADOW), int(kv::RenderPass::OPAQUE), int(kv::RenderPass::SKY),
                         int(kv::RenderPass::GLOW), int(kv::RenderPass::POST)};
    for (kv::PassTiming mode : {kv::PassTiming::FINISH, kv::PassTiming::QUERIES}) {
        SCOPED_TRACE(int(mode));
        renderer_->set_pass_timing(mode);
        renderer_->render_viewport(*view);
        const kv::RenderStats& s = renderer_->stats();
        for (int p : drawn)
            EXPECT_GT(s.pass_ms[p], 0.0) << kv::RenderStats::pass_name(p);
    }
    renderer_->set_pass_timing(kv::PassTiming::OFF);
    renderer_->render_viewport(*view);
    for (double ms : renderer_->stats().pass_ms)
        EXPECT_EQ(ms, 0.0);
}

TEST_F(RenderSpeed, TheKeptNodeListsFollowEveryChangeOfTheTree) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 20.f);
    auto* other = view->add_new_child<kv::Camera3D>("Other");
    other->set_position({0.f, 20.f, 400.f}); // looks at nothing
    other->look_at({0.f, 20.f, 800.f});
    auto* a = view->add_new_child<kv::MeshInstance3D>("A", kv::Mesh::box({1.f, 1.f, 1.f}));
    auto drawn = [&] {
        renderer_->render_viewport(*view);
        return renderer_->stats().objects_drawn;
    };
    EXPECT_EQ(drawn(), 1);
    auto* b = view->add_new_child<kv::MeshInstance3D>("B", kv::Mesh::box({1.f, 1.f, 1.f}));
    b->set_position({2.f, 0.f, 0.f});
    EXPECT_EQ(drawn(), 2) << "an added node";
    a->set_visible(false);
    EXPECT_EQ(drawn(), 1) << "a hidden node";
    a->set_visible(true);
    view->remove_child(b).reset();
    EXPECT_EQ(drawn(), 1) << "a removed node";
    // Another current camera, with no change of the tree: it sees nothing.
    camera->current = false;
    other->current = true;
    EXPECT_EQ(drawn(), 0);
    other->current = false;
    camera->current = true;
    EXPECT_EQ(drawn(), 1);
}

TEST_F(RenderSpeed, ShadowCastersOutsideTheLightsViewAreLeftOutAndTheRestCast) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 20.f);
    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->aim(80.f, 0.f);
    sun->shadows = true;
    sun->shadow_max_distance_m = 40.f;
    auto white = std::make_shared<kv::StandardMaterial>();
    white->albedo = {1.f, 1.f, 1.f, 1.f};
    view->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({60.f, 60.f}), white);
    // Seen only through their shadows: one over the ground, one far outside the light's view.
    for (auto [name, at] :
         {std::pair{"Near", glm::vec3(0.f, 5.f, 0.f)}, std::pair{"Far", glm::vec3(600.f, 5.f, 0.f)}}) {
        auto* caster = view->add_new_child<kv::MeshInstance3D>(name, kv::Mesh::box({4.f, 1.f, 4.f}), white);
        caster->set_position(at);
        caster->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
    }
    const kv::Image shot = render_shot(*view, "shadow_casters");
    EXPECT_EQ(renderer_->stats().shadow_casters_culled, 1);
    EXPECT_EQ(renderer_->stats().shadow_draw_calls, 2); // the ground and the near box
    // The near box's shadow (just north of the origin: the light comes from -z) against open ground.
    const int shadowed = brightest(shot, pixel_of({0.f, 0.f, 0.8f}), 3);
    const int open = brightest(shot, pixel_of({12.f, 0.f, 0.8f}), 3);
    EXPECT_LT(shadowed + 40, open) << shadowed << " in the shadow, " << open << " in the open";
}

TEST_F(RenderSpeed, AMaterialsKeptProgramFollowsEverySwitchItIsBuiltFrom) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 10.f);
    auto m = std::make_shared<kv::StandardMaterial>();
    m->albedo = {1.f, 1.f, 1.f, 1.f};
    view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({3.f, 1.f, 3.f}), m);
    auto peak = [&] {
        renderer_->render_viewport(*view);
        return brightest(view->get_image(), pixel_of({0.f, 0.5f, 0.f}), 2);
    };
    const int lit = peak(); // the dim ambient alone
    // Fields changed with no touch() of the material: the next frame draws them all the same.
    m->unshaded = true;
    const int unshaded = peak();
    EXPECT_GT(unshaded, lit + 150);
    m->unshaded = false;
    EXPECT_EQ(peak(), lit);
}

// A tree of many chunks walked again only where it changed, its lists always those a full
// walk makes (counted here afresh: every shown mesh below shown nodes).
TEST_F(RenderSpeed, AChangedTreeIsWalkedOnlyWhereItChangedAndListsWhatAFullWalkWould) {
    kv::Node root("Root");
    kv::Viewport* view = dark_view(root, 30.f);
    auto* chunks = view->add_new_child<kv::Node3D>("Chunks");
    auto box = kv::Mesh::box({0.5f, 0.5f, 0.5f});
    auto add_chunk = [&](kv::Node* parent, int i) {
        auto* chunk = parent->add_new_child<kv::Node3D>("Chunk" + std::to_string(i));
        chunk->set_position({float(i % 5) * 4.f - 8.f, 0.f, float(i / 5) * 4.f - 8.f});
        for (int k = 0; k < 30; ++k)
            chunk->add_new_child<kv::MeshInstance3D>("Part", box)->set_position({float(k % 6) * 0.5f, 0.f, 0.f});
        return chunk;
    };
    std::vector<kv::Node3D*> all;
    for (int i = 0; i < 20; ++i)
        all.push_back(add_chunk(chunks, i));
    auto* elsewhere = view->add_new_child<kv::Node3D>("Elsewhere");
    std::function<int(const kv::Node*)> shown_meshes = [&](const kv::Node* n) {
        if (n->is_node_3d() && !static_cast<const kv::Node3D*>(n)->visible()) return 0;
        int count = dynamic_cast<const kv::MeshInstance3D*>(n) ? 1 : 0;
        for (const auto& c : n->children())
            count += shown_meshes(c.get());
        return count;
    };
    kv::MeshInstance3D* part = nullptr;
    struct Step {
        const char* what;
        std::function<void()> act;
        int64_t most_walked; // nodes visited one by one, at most
    };
    const std::vector<Step> steps = {
        {"the first frame", [] {}, 1000},
        {"no change", [] {}, 0},
        {"a chunk streams in", [&] { all.push_back(add_chunk(chunks, 20)); }, 40},
        {"a part is hidden",
         [&] {
             part = static_cast<kv::MeshInstance3D*>(all[5]->child(7));
             part->set_visible(false);
         },
         40},
        {"a chunk is hidden", [&] { all[2]->set_visible(false); }, 10},
        {"a chunk moves to another parent", [&] { elsewhere->add_child(chunks->remove_child(all[3])); }, 10},
        {"a chunk is freed", [&] { chunks->remove_child(all[4]).reset(); }, 10},
        {"a part is added to a moved chunk", [&] { all[3]->add_new_child<kv::MeshInstance3D>("Late", box); }, 40},
        {"everything shown again",
         [&] {
             part->set_visible(true);
             all[2]->set_visible(true);
         },
         80},
    };
    for (const Step& step : steps) {
        step.act();
        renderer_->render_viewport(*view);
        const kv::RenderStats& st = renderer_->stats();
        EXPECT_EQ(st.objects_drawn + st.objects_culled, shown_meshes(view)) << step.what;
        EXPECT_LE(st.nodes_walked, step.most_walked) << step.what;
    }
}

} // namespace
