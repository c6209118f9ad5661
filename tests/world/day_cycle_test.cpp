/*
 * Runs DayCycle inside a scene tree and checks what reaches the nodes. The fixture builds a small
 * street; bind() hands over sun, environment and car, creates the fill light and rain emitter, and
 * shows the look at time 0. From there apply_elapsed() pushes a look to lights, sky, lamps, roads,
 * glow and facades, and follow_player() moves the rain with the car. Nodes are found through
 * groups, so the tests also cover members that join after bind(). The last two tests use a full
 * session, where the shift clock drives the updates instead of direct calls.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "src/world/day_cycle.h"
#include "src/world/facade_light_receiver.h"
#include "src/world/lamp_glow.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

// Stands in for a building owner: DayCycle finds it by its group and talks to it through
// FacadeLightReceiver. Joining in the constructor makes it a member before it enters the tree.
class FacadeProbe : public kv::Node, public FacadeLightReceiver {
public:
    FacadeProbe() : kv::Node("Facades") { add_to_group(DayCycle::GROUP_FACADE_LIGHT); }
    void set_facade_light(double l, double w) override {
        lights = l;
        wetness = w;
        ++calls;
    }
    // Real levels lie in 0..1, so -1 means no call has arrived yet; a reading of 0 after bind()
    // therefore proves that one did.
    double lights = -1, wetness = -1;
    int calls = 0;
};

std::shared_ptr<kv::StandardMaterial> standard(float roughness, glm::vec4 albedo, float specular) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->roughness = roughness;
    m->albedo = albedo;
    m->specular = specular;
    return m;
}

// A small street: two lamps (a model whose "Lamp" child is geometry, and a bare lamp
// mesh), a member without lamp geometry, roads sharing one material, a road with a custom
// shader, a glow node and a facade owner.
class DayCycleScene : public ::testing::Test {
protected:
    // Builds the street but leaves bind() to each test, because one of them has to set the quality
    // first.
    void SetUp() override {
        kv::Node* root = tree.root();
        sun = root->add_new_child<kv::DirectionalLight3D>("Sun");
        env = root->add_new_child<kv::WorldEnvironment>("WorldEnv");
        car = root->add_new_child<kv::Node3D>("Car");

        lamp_source = std::make_shared<kv::StandardMaterial>();
        lamp_source->emission_enabled = true;
        lamp_source->emission = kv::StandardMaterial::from_srgb(glm::vec3(1.f, 0.79f, 0.41f));
        // Not zero on purpose: an energy of 0 after bind() then shows that the day cycle has set
        // it, not that the source was dark already.
        lamp_source->emission_energy = 0.15f;
        auto* model = root->add_new_child<kv::Node3D>("Streetlight_0");
        model->add_to_group(DayCycle::GROUP_LAMPS);
        // Puts the lamp mesh two levels below the group member, so looking at direct children
        // alone would miss it.
        auto* head = model->add_new_child<kv::Node3D>("Head");
        head->add_new_child<kv::MeshInstance3D>("Lamp", kv::Mesh::box({0.5f, 0.2f, 0.5f}), lamp_source);
        auto* bare = root->add_new_child<kv::MeshInstance3D>("Lamp1", kv::Mesh::box({0.5f, 0.2f, 0.5f}));
        // This lamp carries its material in a surface slot and is itself the group member, while
        // the other one gets it through the constructor and sits below its member.
        bare->set_surface_override_material(0, lamp_source);
        bare->add_to_group(DayCycle::GROUP_LAMPS);
        // Has to be passed over: it belongs to the group, yet lamp_count() stays at 2.
        root->add_new_child<kv::Node3D>("NotALamp")->add_to_group(DayCycle::GROUP_LAMPS);

        // These are the dry ends of the mixes that the night test works out: roughness 0.8,
        // specular 0.5 and a grey of 0.2.
        road_source = standard(0.8f, {0.2f, 0.2f, 0.2f, 1.f}, 0.5f);
        // Two surfaces with the material on the mesh itself, so the wet copy has to be placed
        // surface by surface, unlike on the lane.
        auto two = std::make_shared<kv::Mesh>();
        two->add_surface(kv::Mesh::box_surface({1, 1, 1}));
        two->add_surface(kv::Mesh::box_surface({1, 1, 1}));
        two->set_surface_material(0, road_source);
        two->set_surface_material(1, road_source);
        asphalt = root->add_new_child<kv::MeshInstance3D>("Asphalt", two);
        asphalt->add_to_group(DayCycle::GROUP_ROADS);
        lane = root->add_new_child<kv::MeshInstance3D>("Lane", kv::Mesh::box({1, 1, 1}), road_source);
        lane->add_to_group(DayCycle::GROUP_ROADS);
        shader_road =
            std::make_shared<kv::ShaderMaterial>("void fragment_stage(inout SurfaceData s, FragmentData f) {}");
        painted = root->add_new_child<kv::MeshInstance3D>("Painted", kv::Mesh::box({1, 1, 1}), shader_road);
        painted->add_to_group(DayCycle::GROUP_ROADS);

        glow = root->add_new_child<LampGlow>();
        glow->build({{0, 6.9f, 0}});
        // The tree takes ownership and add_child() returns the base type, hence the cast. The raw
        // pointers kept in the fixture own nothing and are valid as long as their nodes stay in
        // the tree.
        facades = static_cast<FacadeProbe*>(root->add_child(std::make_unique<FacadeProbe>()));
        day = root->add_new_child<DayCycle>();
    }

    // Use it only after bind(): until then the lane still holds road_source, and this would hand
    // out the source instead of the wet copy. It also relies on the override being a
    // StandardMaterial, since the cast result is dereferenced unchecked.
    kv::StandardMaterial& wet_road() {
        return *std::dynamic_pointer_cast<kv::StandardMaterial>(lane->material_override);
    }

    kv::SceneTree tree;
    kv::DirectionalLight3D* sun = nullptr;
    kv::WorldEnvironment* env = nullptr;
    kv::Node3D* car = nullptr;
    kv::MeshInstance3D* asphalt = nullptr;
    kv::MeshInstance3D* lane = nullptr;
    kv::MeshInstance3D* painted = nullptr;
    LampGlow* glow = nullptr;
    FacadeProbe* facades = nullptr;
    DayCycle* day = nullptr;
    std::shared_ptr<kv::StandardMaterial> lamp_source, road_source;
    std::shared_ptr<kv::ShaderMaterial> shader_road;
};

TEST_F(DayCycleScene, BindWithoutASessionShowsTheDuskLook) {
    day->bind(sun, env, car);
    // No session is present, so nothing but bind() itself can have applied this look.
    EXPECT_EQ(day->elapsed_s, 0.0);
    EXPECT_FLOAT_EQ(sun->energy, 2.5f);
    EXPECT_TRUE(sun->shadows);
    ASSERT_NE(env->environment, nullptr);
    EXPECT_TRUE(env->environment->fog_enabled);
    EXPECT_EQ(env->environment->tonemap, kv::ToneMapper::ACES);
    EXPECT_FLOAT_EQ(env->environment->fog_density, 0.002f);
    // The sun comes from low in the west: its light travels east and slightly down.
    EXPECT_GT(sun->direction().x, 0.9f);
    // With azimuth 258 and elevation 12 the light's x is cos 12 x 0.978 = 0.957 and its y is -sin
    // 12 = -0.208.
    EXPECT_NEAR(sun->direction().y, -std::sin(glm::radians(12.f)), 1e-4);
    // The look's display colours reach the scene converted to linear exactly once.
    const DayLook dusk = DayCycle::look(0.0);
    const struct {
        glm::vec3 got, display;
        const char* what;
    } colours[] = {{sun->color, dusk.sun_color, "sun"},
                   {env->environment->sky_top_color, dusk.sky_top, "sky top"},
                   {env->environment->sky_horizon_color, dusk.sky_horizon, "sky horizon"},
                   {env->environment->ground_bottom_color, dusk.ground_bottom, "ground bottom"},
                   {env->environment->fog_color, dusk.fog_color, "fog"},
                   {env->environment->ambient_color, dusk.ambient_color, "ambient"}};
    for (const auto& c : colours) {
        // A second conversion, or none, would miss the 1e-5 tolerance for any channel well between
        // 0 and 1.
        const glm::vec3 want = kv::StandardMaterial::from_srgb(c.display);
        EXPECT_NEAR(c.got.r, want.r, 1e-5) << c.what;
        EXPECT_NEAR(c.got.g, want.g, 1e-5) << c.what;
        EXPECT_NEAR(c.got.b, want.b, 1e-5) << c.what;
    }
    EXPECT_FLOAT_EQ(env->environment->ambient_energy, 0.95f);

    // The fixture adds no such light or emitter; both are made during bind().
    ASSERT_NE(day->fill_light, nullptr);
    EXPECT_EQ(day->fill_light->name(), "TwilightFill");
    EXPECT_EQ(day->fill_light->energy, 0.f);
    EXPECT_FALSE(day->fill_light->in_sky);
    ASSERT_NE(day->rain_emitter, nullptr);
    EXPECT_EQ(day->rain_emitter->name(), "Rain");
    EXPECT_FALSE(day->rain_emitter->emitting);
    EXPECT_EQ(day->rain_emitter->amount, 4500);
    EXPECT_FALSE(glow->visible());
    EXPECT_EQ(facades->lights, 0.0);

    // Both lamps found and sharing one emissive copy of the builder's lamp material.
    EXPECT_EQ(day->lamp_count(), 2);
    auto shared = day->lamp_material();
    ASSERT_NE(shared, nullptr);
    // It has to be a copy, because its energy changes all evening and the builder's material must
    // keep its own 0.15.
    EXPECT_NE(shared, lamp_source);
    EXPECT_EQ(shared->emission_energy, 0.f);
    EXPECT_EQ(shared->emission, lamp_source->emission);
    EXPECT_EQ(tree.root()->get_node("Streetlight_0/Head/Lamp") != nullptr, true);
    EXPECT_EQ(static_cast<kv::MeshInstance3D*>(tree.root()->get_node("Streetlight_0/Head/Lamp"))->material_override,
              shared);
    EXPECT_EQ(static_cast<kv::MeshInstance3D*>(tree.root()->get_node("Lamp1"))->material_override, shared);

    // Roads sharing a material share one wet copy; a custom-shader road stays as it is.
    EXPECT_EQ(day->road_count(), 3);
    EXPECT_NE(lane->material_override, road_source);
    EXPECT_EQ(asphalt->surface_override_material(0), lane->material_override);
    EXPECT_EQ(asphalt->surface_override_material(1), lane->material_override);
    EXPECT_EQ(painted->material_override, shader_road);
    // Dusk is dry, so the copy still has the source's roughness.
    EXPECT_FLOAT_EQ(wet_road().roughness, 0.8f);
}

TEST_F(DayCycleScene, NightLightsTheLampsWetsTheRoadsAndRains) {
    day->bind(sun, env, car);
    day->apply_elapsed(180.0);
    EXPECT_FLOAT_EQ(day->lamp_material()->emission_energy, 2.6f);
    // The glow takes a level in 0..1, whereas the material's energy is at its full 2.6.
    EXPECT_DOUBLE_EQ(glow->level(), 1.0);
    EXPECT_TRUE(glow->visible());
    EXPECT_EQ(sun->energy, 0.f);
    EXPECT_FLOAT_EQ(day->fill_light->energy, 0.6f);
    EXPECT_TRUE(day->rain_emitter->emitting);
    EXPECT_FLOAT_EQ(day->rain_emitter->amount_ratio, 1.f);

    const double wet = DayCycle::look(180).wetness;
    // Stops the test if the night were nearly dry, because the mixes below would then prove
    // little.
    ASSERT_GT(wet, 0.9);
    // Each property goes from its dry value to a wet one by the wetness: roughness towards 0.16,
    // specular towards 0.9, and the albedo loses up to 17 %, from 0.2 to 0.166 when fully wet.
    // Alpha is left out of the darkening.
    EXPECT_NEAR(wet_road().roughness, glm::mix(0.8, 0.16, wet), 1e-5);
    EXPECT_NEAR(wet_road().specular, glm::mix(0.5, 0.9, wet), 1e-5);
    EXPECT_NEAR(wet_road().albedo.r, 0.2 * (1 - 0.17 * wet), 1e-5);
    EXPECT_EQ(wet_road().albedo.a, 1.f);
    // The source material is never changed.
    EXPECT_FLOAT_EQ(road_source->roughness, 0.8f);
    EXPECT_DOUBLE_EQ(facades->lights, 1.0);
    EXPECT_DOUBLE_EQ(facades->wetness, wet);

    // The menu showcase: lamps at full, dry air, damp roads.
    day->apply_elapsed(135.0, {.rain = 0.0, .wetness = 0.4});
    EXPECT_FLOAT_EQ(day->lamp_material()->emission_energy, 2.6f);
    EXPECT_FALSE(day->rain_emitter->emitting);
    // 0.8 - 0.64 x 0.4 = 0.544. The roads were almost fully wet just before, so this also shows
    // that each mix starts from the dry source and not from the last result.
    EXPECT_NEAR(wet_road().roughness, glm::mix(0.8, 0.16, 0.4), 1e-5);
}

TEST_F(DayCycleScene, RainRunsOnlyAboveItsThresholdWithAtLeastOnePercentOfDrops) {
    day->bind(sun, env, car);
    // The threshold itself does not count: 0.002 stays off and 0.0021 switches the rain on.
    day->apply_elapsed(60.0, {.rain = 0.002});
    EXPECT_FALSE(day->rain_emitter->emitting);
    day->apply_elapsed(60.0, {.rain = 0.0021});
    EXPECT_TRUE(day->rain_emitter->emitting);
    // The ratio is raised from 0.0021 to the floor of 0.01, about 45 of the 4500 drops.
    EXPECT_FLOAT_EQ(day->rain_emitter->amount_ratio, 0.01f);
}

TEST_F(DayCycleScene, GroupsAreRescannedWhenTheirSizesChange) {
    day->bind(sun, env, car);
    auto* late = tree.root()->add_new_child<kv::MeshInstance3D>("LateLamp", kv::Mesh::box({1, 1, 1}));
    // A swap keeps both counts: not seen until a count changes or a rescan is asked for.
    tree.root()->get_node("Lamp1")->remove_from_group(DayCycle::GROUP_LAMPS);
    late->add_to_group(DayCycle::GROUP_LAMPS);
    // Both groups still have three members, so comparing sizes finds nothing new and the late lamp
    // keeps no override.
    day->apply_elapsed(10.0);
    EXPECT_EQ(late->material_override, nullptr);
    day->refresh_groups();
    EXPECT_EQ(late->material_override, day->lamp_material());

    // The lamp group grows from three members to four, and that alone makes the next
    // apply_elapsed() scan again.
    auto* more = tree.root()->add_new_child<kv::MeshInstance3D>("MoreLamp", kv::Mesh::box({1, 1, 1}));
    more->add_to_group(DayCycle::GROUP_LAMPS);
    day->apply_elapsed(20.0);
    EXPECT_EQ(more->material_override, day->lamp_material());
    // Streetlight_0, LateLamp and MoreLamp; Lamp1 has left the group.
    EXPECT_EQ(day->lamp_count(), 3);
}

TEST_F(DayCycleScene, RainFallsAheadOfTheCarAndRecentresAfterAJump) {
    day->bind(sun, env, car);
    const double dt = 1.0 / 60.0;
    car->set_position({10, 0, 5});
    day->follow_player(dt);
    // There is no lead yet, so the emitter sits straight above the car, 14 m up.
    EXPECT_EQ(day->rain_emitter->global_position(), glm::vec3(10, 14, 5));
    // Driving at 50 m/s along x: the lead settles at the 22 m cap (50 x 0.7 = 35).
    for (int i = 0; i < 200; ++i) {
        // Speed comes from the distance between calls divided by dt, so the step must match the dt
        // passed on: 50 / 60 = 0.83 m. The 200 steps make 3.3 s, enough for the smoothed lead to
        // settle.
        car->set_position(car->position() + glm::vec3(50.f * float(dt), 0, 0));
        day->follow_player(dt);
    }
    glm::vec3 lead = day->rain_emitter->global_position() - car->position();
    EXPECT_NEAR(lead.x, 22.f, 0.01f);
    EXPECT_NEAR(lead.y, 14.f, 1e-4f);
    // Placed at the spawn point: faster than 60 m/s, so the lead is dropped.
    car->set_position({0, 0, 0});
    // The car stands near x = 177 by now, so this one step reads as over 10000 m/s. The exact
    // comparison below shows the lead going at once, without easing out.
    day->follow_player(dt);
    EXPECT_EQ(day->rain_emitter->global_position(), glm::vec3(0, 14, 0));
}

TEST_F(DayCycleScene, QualitySetsShadowsAndRainDrops) {
    // Given before bind: kept for the sun and emitter made later.
    day->apply_quality(false, 0.35);
    day->bind(sun, env, car);
    EXPECT_FALSE(sun->shadows);
    // 4500 x 0.35 = 1575, so the scale given before the emitter existed was used when it was made.
    EXPECT_EQ(day->rain_emitter->amount, 1575);
    const struct {
        double scale;
        int drops;
    } cases[] = {{1.0, 4500}, {0.2, 900}, {0.0, 1}, {-2.0, 1}};
    for (const auto& c : cases) {
        day->apply_quality(true, c.scale);
        EXPECT_EQ(day->rain_amount(), c.drops) << c.scale;
        EXPECT_EQ(day->rain_emitter->amount, c.drops) << c.scale;
    }
    EXPECT_TRUE(sun->shadows);
}

TEST(DayCycleSession, FollowsTheShiftClockAndStartsEachShiftDry) {
    test::SessionHarness h;
    auto* car = h.tree().root()->add_new_child<kv::Node3D>("Car");
    // Ready in the session's tree: it follows the singleton.
    auto* fresh = h.tree().root()->add_new_child<DayCycle>();
    // The session is picked up on entering the tree, before bind() is called.
    EXPECT_EQ(fresh->state, &h.game());
    // Sun and environment may be null; the rain emitter is still made and driven, as the checks
    // below rely on.
    fresh->bind(nullptr, nullptr, car);
    EXPECT_EQ(fresh->elapsed_s, 0.0);
    h.game().start_shift();
    EXPECT_EQ(fresh->elapsed_s, 0.0);
    h.idle(30.0);
    // 30 s of a 180 s shift is 30 curve seconds, applied in steps of at most 0.25 s.
    EXPECT_NEAR(fresh->elapsed_s, h.game().evening_curve_time(), DayCycle::UPDATE_STEP_S);
    // The comparison above would also pass if both clocks had stayed at 0, so this makes sure that
    // time really ran.
    EXPECT_GT(fresh->elapsed_s, 29.5);

    // One second left of 180 is curve time 179, well inside the rain, without idling through the
    // whole shift.
    h.game().debug_force_time_left(1.0);
    h.idle(0.1);
    EXPECT_GT(fresh->elapsed_s, 178.0);
    EXPECT_TRUE(fresh->rain_emitter->emitting);

    h.game().start_shift();
    // Holds with no idle in between: starting a shift resets the look at once, or the new shift
    // would open in the last one's rain.
    EXPECT_EQ(fresh->elapsed_s, 0.0);
    EXPECT_FALSE(fresh->rain_emitter->emitting);
}

TEST(DayCycleSession, LightsWhatStreamsInAfterTheCurveHasEnded) {
    test::SessionHarness h;
    auto* day = h.tree().root()->add_new_child<DayCycle>();
    day->bind(nullptr, nullptr, h.tree().root()->add_new_child<kv::Node3D>("Car"));
    h.game().start_free();
    // Runs past the 180 s curve, so its time has stopped while the session clock goes on.
    h.idle(200.0);
    // The applied time may trail the curve by up to one update step, so the exact end is not
    // required.
    ASSERT_GT(day->elapsed_s, DayCycle::CURVE_END_S - DayCycle::UPDATE_STEP_S);
    // A chunk streamed in once the curve stands still (a service goes on past its end): its
    // glow and facades are lit at the session clock's next tick.
    auto* glow = h.tree().root()->add_new_child<LampGlow>();
    glow->build({{0, 6.9f, 0}});
    auto* facades = static_cast<FacadeProbe*>(h.tree().root()->add_child(std::make_unique<FacadeProbe>()));
    // Sends the tick by hand. The curve time no longer changes, so an update that waited for a
    // time step would leave the new nodes dark.
    h.game().elapsed_changed.emit(h.game().session_elapsed_s());
    EXPECT_GT(glow->level(), 0.95);
    // The probe started at -1, so this value can only have come from a call after it was added.
    EXPECT_GT(facades->lights, 0.95);
}

} // namespace
} // namespace korvane
