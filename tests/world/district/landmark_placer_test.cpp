// LandmarkPlacer and LandmarkCompositions: which landmarks are placed, the footprint fit,
// building swaps, colliders, the market's grid and crowd (ChunkCrowds), determinism, the port's quay.

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/visual_instance_3d.h"
#include "src/world/district/chunk_crowds.h"
#include "src/world/district/instance_cells.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/landmark_placer.h"
#include "src/world/static_body.h"

namespace korvane {
namespace {

// Makes a record that names a composition by its prefixed model string. Sizes left at 0 let the
// composition use its own default, so composition("marche") below is laid out as 56 x 40. The id
// matters as well as the model: two records that differ only in id are laid out differently.
LandmarkRecord composition(const std::string& id, double size_x = 0.0, double size_z = 0.0) {
    LandmarkRecord lm;
    lm.id = "lm_" + id;
    lm.model = std::string(LandmarkCompositions::COMPOSITION_PREFIX) + id;
    lm.size_x = size_x;
    lm.size_z = size_z;
    return lm;
}

// Counts the copies in a named multimesh child. A missing node, or one without a multimesh, counts
// as 0, so comparing two counts proves something only once one of them is known to be above 0.
size_t instances(const kv::Node& root, const char* name) {
    auto* mm = root.find_child_as<kv::MultiMeshInstance3D>(name);
    return mm && mm->multimesh() ? mm->multimesh()->instance_count() : 0;
}

TEST(LandmarkPlacer, FitScaleStretchesWithinTheBandAndKeepsProportionsOutsideIt) {
    // In the first row both ratios are 30 / 20 = 1.5, so x and z stretch by 1.5 while the height
    // stops at 1.4. In the second the ratios are 2.0 and 1.0, and x and z share the factor 1.0. In
    // the last, one zero side is enough to cancel the fit, although the other side would give 4.0.
    struct Case {
        glm::vec3 nominal;
        double sx, sz;
        glm::vec3 scale;
    } cases[] = {
        {{20.f, 5.f, 20.f}, 30.0, 30.0, {1.5f, 1.4f, 1.5f}},
        {{10.f, 5.f, 20.f}, 20.0, 20.0, {1.0f, 1.4f, 1.0f}}, // rx 2.0 is outside the band
        {{10.f, 5.f, 10.f}, 7.0, 16.0, {0.7f, 1.4f, 1.6f}},  // both band ends count as inside
        {{10.f, 5.f, 10.f}, 40.0, 0.0, {1.f, 1.f, 1.f}},     // no footprint
    };
    for (const Case& c : cases) {
        const glm::vec3 s = LandmarkPlacer::fit_scale(c.nominal, c.sx, c.sz);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s[i], c.scale[i], 1e-5f) << c.sx << " x " << c.sz << " axis " << i;
    }
}

TEST(LandmarkPlacer, OnlyTierOneModelsAndKnownCompositionsArePlaced) {
    LandmarkRecord crane;
    crane.model = "quay_crane";
    // Only the tier changes between the two halves of this test, so the tier alone decides whether
    // a record with a model is placed.
    crane.tier = 2;
    EXPECT_FALSE(LandmarkPlacer::is_model_landmark(crane));
    EXPECT_EQ(LandmarkPlacer::place(crane, {}, nullptr), nullptr);
    crane.tier = 1;
    ASSERT_TRUE(LandmarkPlacer::is_model_landmark(crane));
    EXPECT_EQ(LandmarkCompositions::id_of(composition("parc")), "parc");
    EXPECT_FALSE(LandmarkCompositions::has_rule("cirque"));
    // An id without a rule gives null and not an empty node, so callers must test the result
    // before they attach it.
    EXPECT_EQ(LandmarkCompositions::build(composition("cirque")), nullptr);
}

TEST(LandmarkPlacer, AMissingModelIsAStandInBoxWithAColliderOfItsFootprint) {
    LandmarkRecord lm;
    lm.id = "stade";
    lm.tier = 1;
    lm.model = "no_such_stadium";
    lm.x = 100.0;
    lm.z = -40.0;
    lm.yaw_deg = 90.0;
    // One side of 0 voids the whole footprint: the 40 is ignored and both sides fall back to 12.
    lm.size_x = 40.0;
    lm.size_z = 0.0; // no footprint: 12 x 12, 10 m high
    std::unique_ptr<kv::Node3D> node = LandmarkPlacer::place(lm, {}, nullptr);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name(), "stade");
    auto* body = node->find_child_as<StaticBody>("Collider");
    ASSERT_TRUE(body);
    // The body sits on layer 1 and has an empty mask: others can collide with it, while it looks
    // for nothing itself.
    EXPECT_EQ(body->layer(), 1u);
    EXPECT_EQ(body->mask(), 0u);
    ASSERT_EQ(body->shapes().size(), 1u);
    const StaticBody::Shape& box = body->shapes()[0];
    EXPECT_NEAR(box.size.x, 12.f * 0.85f, 1e-4f);
    EXPECT_NEAR(box.size.y, 10.f, 1e-4f);
    EXPECT_NEAR(box.center.x, 100.f, 1e-4f);
    // Half of the 10 m height, so the box rests on the ground at y = 0.
    EXPECT_NEAR(box.center.y, 5.f, 1e-4f);
    EXPECT_NEAR(box.center.z, -40.f, 1e-4f);
    // The record holds its yaw in degrees and the shape holds radians: 90 degrees becomes pi / 2.
    EXPECT_NEAR(box.yaw_rad, 3.14159265f / 2.f, 1e-4f);
}

TEST(LandmarkPlacer, ABuildingLandmarkWithoutFootprintMarksEveryBuildingAroundItsAnchor) {
    // This ring encloses the origin, where the landmark's anchor is, and the other ring lies
    // wholly outside it. Using the square twice shows that the search goes on after its first
    // match.
    const GroundRing square = {{-5.f, -5.f}, {5.f, -5.f}, {5.f, 5.f}, {-5.f, 5.f}};
    const GroundRing away = {{20.f, 20.f}, {30.f, 20.f}, {30.f, 30.f}};
    std::vector<BuildingRecord> b = {{square}, {away}, {square}};
    LandmarkRecord lm;
    lm.building = "b12";
    lm.size_x = 20.0;
    lm.size_z = 20.0;
    EXPECT_EQ(LandmarkPlacer::clear_matched_buildings(b, lm), 0); // a footprint marks nothing
    // Clearing one side is enough for the record to count as having no footprint.
    lm.size_z = 0.0;
    EXPECT_EQ(LandmarkPlacer::clear_matched_buildings(b, lm), 2);
    // Bit 0 of the flags is the mark. The third building is covered by the count of 2 above.
    EXPECT_EQ(b[0].flags & 1, 1);
    EXPECT_EQ(b[1].flags & 1, 0);
    // The result counts buildings newly marked by this call, not those that match, so repeating it
    // gives 0.
    EXPECT_EQ(LandmarkPlacer::clear_matched_buildings(b, lm), 0); // already marked
}

TEST(LandmarkCompositions, TheMarketGridAndCrowdFollowItsSize) {
    // The crowd does not grow in step with the area: 300 x 300 is about 40 times the area of 56 x
    // 40 but has 120 people against 74, and 20 x 10 still has 24.
    struct Case {
        double w, d;
        size_t people;
    } cases[] = {{56, 40, 74}, {20, 10, 24}, {300, 300, 120}};
    for (const Case& c : cases) {
        std::unique_ptr<kv::Node3D> m = LandmarkCompositions::build(composition("marche", c.w, c.d));
        ASSERT_TRUE(m);
        EXPECT_EQ(instances(*m, "Crowd"), c.people) << c.w << " x " << c.d;
    }
    // 56 x 40: 10 columns and 5 rows of stall places, 4 aisles between the rows. Stalls
    // stand on row lines 8 m apart, people only in the aisles between them.
    std::unique_ptr<kv::Node3D> m = LandmarkCompositions::build(composition("marche"));
    auto* stalls = m->find_child_as<kv::MultiMeshInstance3D>("Stalls");
    ASSERT_TRUE(stalls);
    const size_t n = stalls->multimesh()->instance_count();
    // 10 columns by 5 rows give 50 places at most. Some may stay empty, so the count is held to a
    // range and not to one number.
    EXPECT_LE(n, 50u);
    EXPECT_GT(n, 30u);
    std::set<long> rows, cols;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 p(stalls->multimesh()->instance_transform(i)[3]);
        // Rounding to the nearest row line gathers stalls that stand slightly off it. Five rows
        // centred on z = 0 lie at -16, -8, 0, 8 and 16, which become -2 to 2.
        rows.insert(std::lround(p.z / 8.f));
        // Ten columns centred on x = 0 stand at half steps: 2.6 / 5.2 = 0.5 and -2.6 / 5.2 = -0.5.
        // Adding 0.5 moves them to 1 and 0, away from the point where rounding would tip either
        // way on a small offset.
        cols.insert(std::lround(p.x / 5.2f + 0.5f));
    }
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(cols.size(), 10u);
    auto* crowd = m->find_child_as<kv::MultiMeshInstance3D>("Crowd");
    std::set<long> aisles;
    for (size_t i = 0; i < crowd->multimesh()->instance_count(); ++i)
        aisles.insert(std::lround((crowd->multimesh()->instance_transform(i)[3].z - 4.f) / 8.f));
    // Aisles run midway between the row lines, at z = -12, -4, 4 and 12. Taking off 4 and dividing
    // by 8 turns these into -2, -1, 0 and 1.
    EXPECT_EQ(aisles.size(), 4u);
    // This must hold for the next check to mean anything, since two missing nodes would also have
    // equal counts.
    EXPECT_GT(instances(*m, "ParasolCanopies"), 0u);
    EXPECT_EQ(instances(*m, "ParasolCanopies"), instances(*m, "ParasolPoles"));
}

TEST(LandmarkCompositions, TheSameLandmarkIsLaidOutTheSameEveryTime) {
    // Walking the list of ids brings a newly added composition under this check without a change
    // here. Each side of the comparison is a separate build, so any state carried from one build
    // to the next would show.
    for (const char* id : LandmarkCompositions::IDS) {
        const LandmarkRecord lm = composition(id);
        EXPECT_EQ(LandmarkCompositions::signature(*LandmarkCompositions::build(lm)),
                  LandmarkCompositions::signature(*LandmarkCompositions::build(lm)))
            << id;
    }
    // Same model and same size, different id: the layout has to vary with the id, or two markets
    // in one district would look alike.
    LandmarkRecord other = composition("marche");
    other.id = "lm_marche_2";
    EXPECT_NE(LandmarkCompositions::signature(*LandmarkCompositions::build(composition("marche"))),
              LandmarkCompositions::signature(*LandmarkCompositions::build(other)));
}

TEST(LandmarkCompositions, ThePortFacesTheWaterWhicheverWayItsRingIsWound) {
    // Water north of the anchor (z < -100), the anchor at the origin.
    GroundRing ring = {{-300.f, -100.f}, {300.f, -100.f}, {300.f, -400.f}, {-300.f, -400.f}};
    // The first pass uses the ring as written and the second uses it reversed. A water direction
    // taken from the winding alone would point inland in one of them.
    for (int wound = 0; wound < 2; ++wound) {
        const std::vector<WaterRecord> water = {{ring, {}}};
        // The nearest shore point to the origin is (0, -100), which gives the distance of 100. The
        // direction is a ground vector, so its y component holds world z.
        const auto q = LandmarkCompositions::quay_frame({0.f, 0.f}, water);
        ASSERT_TRUE(q.found);
        EXPECT_NEAR(q.distance, 100.f, 1e-3f);
        EXPECT_NEAR(q.water_dir.x, 0.f, 1e-5f);
        EXPECT_NEAR(q.water_dir.y, -1.f, 1e-5f);
        std::unique_ptr<kv::Node3D> port = LandmarkCompositions::build(composition("port"), &water);
        const glm::mat4& t = port->transform();
        // The port is moved from its anchor to the shore: -100 + 4 = -96.
        EXPECT_NEAR(t[3].z, -96.f, 1e-3f);        // 4 m inland of the shore point
        const glm::vec3 front = -glm::vec3(t[2]); // local -z
        EXPECT_NEAR(front.z, -1.f, 1e-5f);
        std::reverse(ring.begin(), ring.end());
    }
    // A ring without area and one 260 m away leave the port at its anchor with its own yaw.
    const std::vector<WaterRecord> none = {{{{0.f, -10.f}, {10.f, -10.f}, {20.f, -10.f}}, {}},
                                           {{{-10.f, -260.f}, {10.f, -260.f}, {10.f, -300.f}}, {}}};
    // The first ring is only 10 m away, but its three points lie on one line and enclose nothing.
    // The second has an area but is too far off, so neither may be chosen.
    EXPECT_FALSE(LandmarkCompositions::quay_frame({0.f, 0.f}, none).found);
    LandmarkRecord lm = composition("port");
    lm.x = 5.0;
    EXPECT_NEAR(LandmarkCompositions::build(lm, &none)->transform()[3].x, 5.f, 1e-5f);
}

TEST(LandmarkCompositions, ParkPalmsAvoidThePathsAndTheMuseumFlagsStandAtNineMetres) {
    std::unique_ptr<kv::Node3D> park = LandmarkCompositions::build(composition("parc"));
    auto* palms = park->find_child_as<kv::MultiMeshInstance3D>("Palms");
    ASSERT_TRUE(palms);
    EXPECT_LE(palms->multimesh()->instance_count(), 12u);
    for (size_t i = 0; i < palms->multimesh()->instance_count(); ++i) {
        const glm::vec3 p(palms->multimesh()->instance_transform(i)[3]);
        // The paths run along both axes of the park, so a palm must keep 2.5 m from each axis,
        // which leaves it in one of the four quarters.
        EXPECT_GE(std::fabs(p.x), 2.5f);
        EXPECT_GE(std::fabs(p.z), 2.5f);
    }
    std::unique_ptr<kv::Node3D> museum = LandmarkCompositions::build(composition("musee"));
    EXPECT_NEAR(museum->find_child_as<kv::Node3D>("FlagPole0")->position().x, -9.f, 1e-5f);
    EXPECT_NEAR(museum->find_child_as<kv::Node3D>("FlagPole1")->position().x, 9.f, 1e-5f);
}

TEST(LandmarkPlacer, WithoutCrowdsTheMarketArrivesWithoutItsPeopleWholeOrInCells) {
    std::unique_ptr<kv::Node3D> m = LandmarkCompositions::build(composition("marche"));
    ASSERT_TRUE(m->find_child("Crowd"));
    // The result is the number of crowd nodes removed, and null is accepted as having none.
    EXPECT_EQ(ChunkCrowds::drop(m.get()), 1);
    EXPECT_FALSE(m->find_child("Crowd"));
    EXPECT_TRUE(m->find_child("Stalls"));
    EXPECT_EQ(ChunkCrowds::drop(nullptr), 0);
    // Cut into cells, the crowd is found once, as the node holding them.
    std::unique_ptr<kv::Node3D> cut = LandmarkCompositions::build(composition("marche"));
    // The split puts a holder with the same name in place of the crowd node. Cells of 10 m are
    // small enough to cut a 56 x 40 market into several, and the check below makes sure that this
    // happened.
    kv::Node3D* cells = InstanceCells::split(*cut, "Crowd", 10.f);
    ASSERT_TRUE(cells && cells->child_count() > 1);
    // The search must stop at the holder. Returning its cells as well would count one crowd
    // several times and leave pointers to children that go when the holder is dropped.
    EXPECT_EQ(ChunkCrowds::find(*cut), std::vector<kv::Node*>{cells});
    EXPECT_EQ(ChunkCrowds::drop(cut.get()), 1);
    EXPECT_FALSE(cut->find_child("Crowd"));
}

// Finds the first direct child whose name begins with the prefix; rfind with position 0 matches
// only at the start of the name. It gives null if there is none, or if that first match is not a
// Node3D, as it does not look further.
kv::Node3D* child_starting(kv::Node3D& root, const std::string& prefix) {
    for (const auto& c : root.children())
        if (c->name().rfind(prefix, 0) == 0) return dynamic_cast<kv::Node3D*>(c.get());
    return nullptr;
}

// Collects the copies' transforms in their stored order, relative to the node that holds them. A
// missing node gives an empty list, so callers check the size before they index into it.
std::vector<glm::mat4> instance_transforms(const kv::Node& root, const char* name) {
    std::vector<glm::mat4> out;
    if (auto* mm = root.find_child_as<kv::MultiMeshInstance3D>(name); mm && mm->multimesh())
        for (size_t i = 0; i < mm->multimesh()->instance_count(); ++i)
            out.push_back(mm->multimesh()->instance_transform(i));
    return out;
}

// What makes three compositions read as what they are: the square's monument in its middle,
// the market's roofed hall over the middle of the stalls, the hospital's white block with its
// red crosses between the wings. Sizes are the default ones and those of douala_b.
TEST(LandmarkCompositions, TheMonumentTheHallAndTheHospitalCrossStandWhereTheyRead) {
    struct Case {
        const char* id;
        double w, d;
        const char* part; // a node whose position is checked
        glm::vec2 at;     // where it stands in the composition (x, z), within 1 m
        float above;      // the least height its top reaches
    } cases[] = {
        {"place", 0, 0, "monument_roundabout", {0.f, 0.f}, 0.f},
        {"place", 25.68, 25.68, "monument_roundabout", {0.f, 0.f}, 0.f},
        {"marche", 0, 0, "HallRoof", {0.f, 0.f}, 5.5f},
        {"marche", 90, 70, "HallRoof", {0.f, 0.f}, 5.5f},
        {"hopital", 0, 0, "HospitalBlock", {0.f, 0.5f}, 15.f},
        {"hopital", 120, 90, "HospitalBlock", {0.f, 21.5f}, 15.f},
    };
    for (const Case& c : cases) {
        // The same id appears with two sizes, so the width is needed to tell which case failed.
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.w));
        std::unique_ptr<kv::Node3D> m = LandmarkCompositions::build(composition(c.id, c.w, c.d));
        ASSERT_TRUE(m);
        kv::Node3D* part = child_starting(*m, c.part);
        ASSERT_NE(part, nullptr);
        glm::vec3 p = part->position();
        // A multimesh node's own position says nothing about where its copies are, so the centre
        // of the box around them is used instead, and the top of that box for the height.
        if (auto* mm = dynamic_cast<kv::MultiMeshInstance3D*>(part)) {
            const kv::Aabb box = mm->multimesh()->aabb();
            p = box.center();
            EXPECT_GE(box.max.y, c.above);
        } else if (c.above > 0.f) {
            // The block's position is its centre, so its top is half its height above that. A
            // least height of 0 skips this check.
            EXPECT_GE(p.y + LandmarkCompositions::HOSPITAL_HEIGHT_M / 2.f, c.above);
        }
        EXPECT_NEAR(p.x, c.at.x, 1.f);
        // The expected point is a ground vector, so its y is compared with z. For the 120 x 90
        // hospital the block is expected at 21.5, which is 23.5 m in from the edge at z = 45.
        EXPECT_NEAR(p.z, c.at.y, 1.f);
    }
}

TEST(LandmarkCompositions, TheAddedPartsKeepClearOfWhatWasThere) {
    // The monument stays inside the benches' ring and stops the car.
    for (double side : {25.68, 44.0}) {
        std::unique_ptr<kv::Node3D> sq = LandmarkCompositions::build(composition("place", side, side));
        const float r = float(side) / 2.f;
        // The length of the first basis column is the scale along x, whatever the node's yaw.
        const float k = glm::length(glm::vec3(child_starting(*sq, "monument_roundabout")->transform()[0]));
        // With a side of 25.68, r is 12.84 and the limit is 0.45 x 12.84 - 1 = 4.78, so the scale
        // must stay below about 0.68. With a side of 44 the limit is 8.9 and the scale may reach
        // about 1.27.
        EXPECT_LT(7.f * k, 0.45f * r - 1.f) << side;
        EXPECT_TRUE(sq->find_child_as<StaticBody>("Collider")) << side;
    }
    // No hall post stands in a stall, and the roof's eaves clear the stalls' awnings.
    for (glm::vec2 size : {glm::vec2(56.f, 40.f), glm::vec2(90.f, 70.f), glm::vec2(20.f, 10.f)}) {
        std::unique_ptr<kv::Node3D> m = LandmarkCompositions::build(composition("marche", size.x, size.y));
        const std::vector<glm::mat4> posts = instance_transforms(*m, "HallPosts");
        ASSERT_GE(posts.size(), 4u);
        for (const glm::mat4& s : instance_transforms(*m, "Stalls"))
            for (const glm::mat4& q : posts) {
                // Only the distance along each axis matters. A post may stand in line with a stall
                // as long as it is clear of it on the other axis, hence both limits must be broken
                // to fail.
                const glm::vec2 d = glm::abs(glm::vec2(q[3].x - s[3].x, q[3].z - s[3].z));
                EXPECT_FALSE(d.x < 2.3f && d.y < 1.8f) << size.x << ": post at " << q[3].x << ", " << q[3].z;
            }
        // The right side comes to 4.74 m, the least height the eave constant must exceed if it is
        // changed.
        EXPECT_GT(LandmarkCompositions::HALL_EAVE_M, 3.0f * 1.08f + 1.5f);
    }
    // The hospital's block stands between its wings, the sign's cross on its front (-z) side
    // above the roof line, a second one lying on the roof.
    for (glm::vec2 size : {glm::vec2(64.f, 48.f), glm::vec2(120.f, 90.f)}) {
        std::unique_ptr<kv::Node3D> h = LandmarkCompositions::build(composition("hopital", size.x, size.y));
        auto* block = h->find_child_as<kv::VisualInstance3D>("HospitalBlock");
        ASSERT_TRUE(block);
        const glm::vec3 half = block->local_aabb().size() / 2.f;
        for (const auto& c : h->children())
            if (c->name().rfind("building_c", 0) == 0) {
                const glm::vec3 w = static_cast<kv::Node3D*>(c.get())->position();
                // The wing's half width follows its scale and is used for both axes, so the wing
                // is treated as a square.
                const float half_w = 8.f * glm::length(glm::vec3(static_cast<kv::Node3D*>(c.get())->transform()[0]));
                const glm::vec3 b = block->position();
                // Two boxes are apart as soon as there is a gap along one axis, so either
                // comparison is enough.
                const bool apart = std::fabs(w.x - b.x) >= half_w + half.x || std::fabs(w.z - b.z) >= half_w + half.z;
                EXPECT_TRUE(apart) << c->name();
            }
        const std::vector<glm::mat4> cross = instance_transforms(*h, "RedCross");
        // The checks below pick copies by index, so the order in which the crosses are added
        // matters: copy 0 belongs to the sign and copy 2 to the roof.
        ASSERT_EQ(cross.size(), 8u);
        // The front faces -z, so half the depth is taken off the centre.
        const float front = block->position().z - LandmarkCompositions::HOSPITAL_DEPTH_M / 2.f;
        EXPECT_LT(cross[0][3].z, front + 0.5f);
        EXPECT_GT(cross[0][3].y, LandmarkCompositions::HOSPITAL_HEIGHT_M);
        EXPECT_NEAR(cross[2][3].y, LandmarkCompositions::HOSPITAL_HEIGHT_M, 0.3f);
    }
}

} // namespace
} // namespace korvane
