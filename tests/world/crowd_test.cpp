/*
 * Builds crowds from small made-up stall layouts, and once from a whole generated town, and checks
 * how many people there are, where they are and how they are grouped. Each lot with stalls brings
 * five people to its aisle, and up to 36 more go on the pavement while the total stays within 150.
 * The people are held in multi-mesh groups, one per ground square, each with a shadow twin at the
 * same index. Many tests flatten the groups into one list with people_of() and tell pavement from
 * market people by height.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "src/world/crowd.h"
#include "src/world/world_builder.h"

namespace korvane {
namespace {

constexpr int64_t DEFAULT_SEED = 20261106;

// Stall lots laid out as the grid builder does: two columns of three stalls either side
// of the lot centre, plus a building on another lot that the crowd must ignore.
std::vector<GridFootprint> market(int lots) {
    std::vector<GridFootprint> out;
    out.push_back({"building_b", {40, 40}, {9, 8}, 999});
    for (int lot = 0; lot < lots; ++lot) {
        // Lots fill rows of 15, 20 m apart: lot 16 is at column 1, row 1, so its centre is (-120,
        // -110). The y of this vec2 is world z.
        glm::vec2 centre(-140.f + 20.f * float(lot % 15), -130.f + 20.f * float(lot / 15));
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < 3; ++row)
                out.push_back({"market_stall",
                               centre + glm::vec2(col ? 4.5f : -4.5f, float(row - 1) * 6.2f),
                               {1.5f, 2.f},
                               100 + lot});
    }
    return out;
}

struct Person {
    glm::vec3 position;
    glm::vec3 x_axis;
    float scale;
    glm::vec4 custom;
};

// Every person of every group, group by group, placed in the crowd's space.
std::vector<Person> people_of(const Crowd& crowd) {
    std::vector<Person> out;
    for (const kv::MultiMeshInstance3D* group : crowd.groups()) {
        const kv::MultiMesh& mm = *group->multimesh();
        for (size_t i = 0; i < mm.instance_count(); ++i) {
            // Instances are stored relative to their group, so the group transform is applied on
            // top to get crowd space.
            const glm::mat4 t = group->transform() * mm.instance_transform(i);
            // The x axis carries the scale as its length; dividing by it leaves the direction of
            // the stroll.
            float s = glm::length(glm::vec3(t[0]));
            out.push_back({glm::vec3(t[3]), glm::vec3(t[0]) / s, s, mm.instance_color(i)});
        }
    }
    return out;
}

// Market people are at height 0.1, just 0.02 lower, hence the tight tolerance.
bool on_pavement(const Person& p) { return std::abs(p.position.y - 0.12f) < 1e-5f; }

TEST(Crowd, CountsMarketPeopleFirstThenThePavementUpToTheCap) {
    // Each lot brings 5 people. With 23 lots that is 115, leaving 35 of the usual 36 places for
    // the pavement; 30 lots use up all 150, and at 31 the market itself is cut from 155.
    const struct {
        int lots, total, market;
    } cases[] = {{0, 36, 0}, {4, 56, 20}, {22, 146, 110}, {23, 150, 115}, {30, 150, 150}, {31, 150, 150}};
    for (const auto& c : cases) {
        Crowd crowd;
        crowd.build(market(c.lots), DEFAULT_SEED);
        const auto people = people_of(crowd);
        EXPECT_EQ(crowd.person_count(), c.total) << c.lots << " lots";
        EXPECT_EQ(int(people.size()), c.total) << c.lots << " lots";
        const int on_street = int(std::count_if(people.begin(), people.end(), on_pavement));
        EXPECT_EQ(on_street, c.total - c.market) << c.lots << " lots";
    }
}

TEST(Crowd, PavementPeopleKeepClearOfJunctionsAndWalkAlongTheStreet) {
    for (int64_t seed : {DEFAULT_SEED, int64_t(0), int64_t(7), int64_t(123456789)}) {
        Crowd crowd;
        crowd.build({}, seed);
        ASSERT_EQ(crowd.person_count(), 36) << seed;
        for (const Person& p : people_of(crowd)) {
            // Distance to the nearest multiple of 50 along x, where the junctions are: x = 60
            // gives 85 mod 50 = 35, less 25 = 10. The inner abs() comes first because fmod keeps
            // the sign of its argument.
            const double gap = std::abs(std::fmod(std::abs(double(p.position.x)) + 25.0, 50.0) - 25.0);
            EXPECT_GE(gap, 9.0) << p.position.x;
            EXPECT_LE(std::abs(p.position.x), 145.f);
            // Two strips 0.4 m wide, either side of the street's middle line at z = -100.
            const bool south = p.position.z >= -104.7f && p.position.z <= -104.3f;
            const bool north = p.position.z >= -95.7f && p.position.z <= -95.3f;
            EXPECT_TRUE(south || north) << p.position.z;
            EXPECT_NEAR(std::abs(p.x_axis.x), 1.f, 1e-5); // strolls along world x
            EXPECT_GE(p.scale, 0.92f - 1e-5f);
            EXPECT_LE(p.scale, 1.1f + 1e-5f);
            EXPECT_GE(p.custom.a, 0.f);
            EXPECT_LT(p.custom.a, 1.f);
        }
    }
}

TEST(Crowd, MarketPeopleStandInTheAisleFacingAlongIt) {
    Crowd crowd;
    crowd.build(market(1), DEFAULT_SEED);
    const glm::vec2 mid(-140.f, -130.f);
    const std::vector<glm::vec3> shirts = Crowd::shirt_colors();
    const auto people = people_of(crowd);
    // Relies on people_of() listing the five market people before the pavement ones; a pavement
    // person here would fail the height check.
    for (size_t i = 0; i < 5; ++i) {
        const Person& p = people[i];
        EXPECT_LE(std::abs(p.position.x - mid.x), 1.8f + 1e-4f);
        EXPECT_LE(std::abs(p.position.z - mid.y), 8.5f + 1e-4f);
        EXPECT_FLOAT_EQ(p.position.y, 0.1f);
        EXPECT_NEAR(std::abs(p.x_axis.z), 1.f, 1e-5); // strolls up and down the aisle
        // The rgb of the instance colour is the shirt, and has to match an entry of the palette to
        // within 1e-6 per channel.
        const bool known = std::any_of(shirts.begin(), shirts.end(), [&](const glm::vec3& s) {
            return glm::all(glm::lessThan(glm::abs(s - glm::vec3(p.custom)), glm::vec3(1e-6f)));
        });
        EXPECT_TRUE(known) << i;
    }
}

TEST(Crowd, SameSeedAndStallsGiveTheSamePeopleInAnyFootprintOrder) {
    auto footprints = market(6);
    Crowd a, b, c;
    a.build(footprints, DEFAULT_SEED);
    std::shuffle(footprints.begin(), footprints.end(), std::mt19937(3));
    b.build(footprints, DEFAULT_SEED);
    c.build(footprints, DEFAULT_SEED + 1);
    const auto pa = people_of(a), pb = people_of(b), pc = people_of(c);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        // Compared exactly, so even a rounding difference from adding the stalls up in another
        // order fails.
        EXPECT_EQ(pa[i].position, pb[i].position) << i;
        EXPECT_EQ(pa[i].custom, pb[i].custom) << i;
    }
    EXPECT_NE(pa[0].position, pc[0].position);
    // A rebuild replaces the people.
    a.build({}, DEFAULT_SEED);
    EXPECT_EQ(a.person_count(), 36);
    // Groups of the first build must be gone as nodes too, or the child count would exceed the two
    // lists.
    EXPECT_EQ(a.child_count(), a.groups().size() + a.shadow_groups().size());
}

TEST(Crowd, IsEmptyBeforeABuildAndDrawsWithThePlainShirtShader) {
    Crowd crowd;
    EXPECT_EQ(crowd.person_count(), 0);
    EXPECT_TRUE(crowd.groups().empty());
    crowd.build({}, DEFAULT_SEED);
    ASSERT_FALSE(crowd.groups().empty());
    for (kv::MultiMeshInstance3D* people : crowd.groups()) {
        auto shader = std::dynamic_pointer_cast<kv::ShaderMaterial>(people->material_override);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader, crowd.groups()[0]->material_override); // one program for all
        EXPECT_EQ(shader->code(), Crowd::SHADER);
        // The fallback of -1 tells an unset parameter from one set to 0.
        EXPECT_EQ(shader->param_float("wax", -1.f), 0.f);
        EXPECT_TRUE(people->multimesh()->use_colors);
        EXPECT_FLOAT_EQ(people->extra_cull_margin_m, 6.f);
    }
}

TEST(Crowd, GroupsHoldThePeopleOfOneSquareOfTheGround) {
    Crowd crowd;
    crowd.build(market(22), DEFAULT_SEED);
    ASSERT_GT(crowd.groups().size(), 1u);
    size_t total = 0;
    for (kv::MultiMeshInstance3D* group : crowd.groups()) {
        const glm::vec3 centre = group->position();
        // The floor() matters because the ground has negative coordinates: a centre half a cell
        // below zero belongs to square -1, where a cast alone would give 0.
        const int i = int(std::floor(centre.x / Crowd::GROUP_CELL_M)),
                  j = int(std::floor(centre.z / Crowd::GROUP_CELL_M));
        EXPECT_EQ(group->name(), "People_" + std::to_string(i) + "_" + std::to_string(j));
        EXPECT_EQ(centre, glm::vec3((i + 0.5f) * Crowd::GROUP_CELL_M, 0.f, (j + 0.5f) * Crowd::GROUP_CELL_M));
        const kv::MultiMesh& mm = *group->multimesh();
        for (size_t k = 0; k < mm.instance_count(); ++k) {
            // The index binds before the product, so this transforms the translation column, a
            // point with w = 1, and the group's own position is added in.
            const glm::vec3 p = group->transform() * mm.instance_transform(k)[3];
            EXPECT_EQ(int(std::floor(p.x / Crowd::GROUP_CELL_M)), i) << group->name();
            EXPECT_EQ(int(std::floor(p.z / Crowd::GROUP_CELL_M)), j) << group->name();
        }
        total += mm.instance_count();
    }
    EXPECT_EQ(int(total), crowd.person_count());
}

TEST(Crowd, EachGroupCastsItsShadowFromALighterTwinOfTheSamePeople) {
    Crowd crowd;
    crowd.build(market(22), DEFAULT_SEED);
    // The two lists are read in step below, so their lengths must agree before any indexing.
    ASSERT_EQ(crowd.shadow_groups().size(), crowd.groups().size());
    for (size_t g = 0; g < crowd.groups().size(); ++g) {
        const kv::MultiMeshInstance3D& seen = *crowd.groups()[g];
        const kv::MultiMeshInstance3D& shadow = *crowd.shadow_groups()[g];
        SCOPED_TRACE(seen.name());
        EXPECT_EQ(seen.cast_shadow, kv::ShadowCasting::OFF);
        EXPECT_EQ(shadow.cast_shadow, kv::ShadowCasting::SHADOWS_ONLY);
        EXPECT_EQ(shadow.name(), "PeopleShadow_" + seen.name().substr(std::string("People_").size()));
        // Strolling the same way: the same program, place, margin and copies.
        EXPECT_EQ(shadow.material_override, seen.material_override);
        EXPECT_EQ(shadow.transform(), seen.transform());
        EXPECT_EQ(shadow.extra_cull_margin_m, seen.extra_cull_margin_m);
        const kv::MultiMesh &a = *seen.multimesh(), &b = *shadow.multimesh();
        ASSERT_EQ(b.instance_count(), a.instance_count());
        EXPECT_TRUE(b.use_colors);
        for (size_t i = 0; i < a.instance_count(); ++i) {
            EXPECT_EQ(b.instance_transform(i), a.instance_transform(i)) << i;
            EXPECT_EQ(b.instance_color(i), a.instance_color(i)) << i;
        }
        EXPECT_LE(b.mesh->surface(0).triangle_count() * 4, a.mesh->surface(0).triangle_count());
    }
}

TEST(Crowd, PersonMeshesFlagTheHeadByVertexColour) {
    const struct {
        std::shared_ptr<kv::Mesh> mesh;
        const char* name;
        float bottom, neck, top;
    } cases[] = {{Crowd::person_mesh(), "crowd_person", 0.02f, 1.25f, 1.55f},
                 {Crowd::district_person_mesh(), "crowd_person_district", 0.04f, 1.28f, 1.56f},
                 {Crowd::shadow_person_mesh(), "crowd_person_shadow", 0.02f, 1.25f, 1.55f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh->name, c.name);
        ASSERT_EQ(c.mesh->surface_count(), 1u);
        const kv::Surface& s = c.mesh->surface(0);
        EXPECT_TRUE(s.is_consistent());
        ASSERT_EQ(s.colors.size(), s.positions.size());
        EXPECT_NEAR(c.mesh->aabb().min.y, c.bottom, 1e-4);
        EXPECT_NEAR(c.mesh->aabb().max.y, c.top, 1e-4);
        for (size_t i = 0; i < s.positions.size(); ++i) {
            // Red at exactly 1 marks the head, and the check holds both ways: a body vertex at
            // neck height, 1.25 for the plain person, would have to carry the mark too.
            const bool head = s.colors[i].r == 1.f;
            EXPECT_EQ(head, s.positions[i].y >= c.neck - 1e-4f) << i;
        }
    }
    // These compare pointers: person_mesh() makes a new mesh at each call, while
    // district_person_mesh() hands out one shared mesh, so a change to that one reaches every
    // holder.
    EXPECT_NE(Crowd::person_mesh(), Crowd::person_mesh());
    EXPECT_EQ(Crowd::district_person_mesh(), Crowd::district_person_mesh());
}

TEST(Crowd, GridTownOfTheDefaultSeedHasItsMarketAndPavementPeople) {
    WorldBuilder builder;
    builder.build(DEFAULT_SEED);
    auto* crowd = builder.find_child_as<Crowd>("Crowd");
    ASSERT_NE(crowd, nullptr);
    // A set, since a lot has several stalls but gets its five people once.
    std::set<int> stall_lots;
    for (const GridFootprint& f : builder.footprints)
        if (f.model == Crowd::STALL_MODEL) stall_lots.insert(f.lot);
    ASSERT_FALSE(stall_lots.empty());
    const int market_people = 5 * int(stall_lots.size());
    // With 10 stall lots this is 50 + 36 = 86; with 25 it is capped at 150, which leaves 25
    // pavement people.
    EXPECT_EQ(crowd->person_count(), std::min(150, market_people + 36));
    const auto people = people_of(*crowd);
    EXPECT_EQ(int(std::count_if(people.begin(), people.end(), on_pavement)), std::min(36, 150 - market_people));
    // Every market person stands on a stall lot, between its two lines of stalls.
    for (size_t i = 0; i < people.size(); ++i) {
        if (on_pavement(people[i])) continue;
        const glm::vec3& p = people[i].position;
        const bool in_an_aisle = std::any_of(stall_lots.begin(), stall_lots.end(), [&](int lot) {
            // The lot number of a footprint is the index into builder.lots.
            const glm::vec3 c = builder.lots[size_t(lot)].center;
            return std::abs(p.x - c.x) <= 1.8f + 1e-3f && std::abs(p.z - c.z) <= 8.5f + 1e-3f;
        });
        EXPECT_TRUE(in_an_aisle) << i;
    }
}

} // namespace
} // namespace korvane
