// The guidance strip and its direction arrow: the arrow's angle in the car's frame, the stop
// cues near the kerb and the hold that brings the distance back, the distance texts of the
// grid town and of district worlds, the line without a target and the marker legs.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/canvas.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/label.h"
#include "src/core/ride.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/kit/direction_arrow.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"
#include "src/world/route_guide.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

// Single precision is enough, as the angles are compared to within 0.0001.
constexpr float PI = 3.14159265f;

// Puts a car and the guidance strip under the session's root. The car starts at the origin facing
// -Z, so a target at {0, 0, -d} lies d metres straight ahead. Both pointers are borrowed from the
// tree.
class GuidanceStrip : public ::testing::Test {
protected:
    void SetUp() override {
        car = session.tree().root()->add_new_child<kv::Node3D>("Car");
        guidance = session.tree().root()->add_new_child<Guidance>();
        guidance->set_player(car);
    }
    // A ride whose offer names Brice and no graph node, so the target is the one set here.
    static std::shared_ptr<Ride> ride() {
        auto r = std::make_shared<Ride>();
        r->offer = std::make_shared<RideOffer>();
        r->offer->passenger_name = "Brice";
        return r;
    }
    // The target is set before the leg begins. No frame is stepped afterwards, so the line,
    // distance and angle that the cases read are already worked out by begin_pickup().
    void pickup_at(const glm::vec3& target) {
        guidance->set_target(target);
        guidance->begin_pickup(ride());
    }

    test::SessionHarness session;
    kv::Node3D* car = nullptr;
    Guidance* guidance = nullptr;
};

TEST_F(GuidanceStrip, ArrowTurnsTowardTheTargetInTheCarsOwnFrame) {
    // The angle is clockwise from straight ahead, as atan2(x, -z) in the car's frame: {40, 12,
    // -40} gives atan2(40, 40), a quarter of PI, with the height left out. At {0.5, 0, 0.5} the
    // target is 0.71 m away, and the arrow points up instead of swinging to the rear.
    struct Case {
        glm::vec3 target;
        float angle;
    } cases[] = {
        {{0, 0, -50}, 0.f},        // straight ahead
        {{50, 0, 0}, PI / 2.f},    // to the right turns clockwise
        {{-50, 0, 0}, -PI / 2.f},  // to the left
        {{0.5f, 0, 0.5f}, 0.f},    // within a metre: straight up
        {{40, 12, -40}, PI / 4.f}, // height does not count
    };
    for (const Case& c : cases) {
        pickup_at(c.target);
        EXPECT_NEAR(guidance->arrow_angle(), c.angle, 1e-4f) << c.target.x << "," << c.target.z;
    }
    pickup_at({0, 0, 50}); // straight behind: a half turn either way
    // PI and -PI are the same direction here, so the sign is left open.
    EXPECT_NEAR(std::abs(guidance->arrow_angle()), PI, 1e-4f);

    // Turned and moved together: a target 40 m along the car's own forward axis reads zero only if
    // both position and yaw are taken out.
    car->set_yaw(1.1f);
    car->set_position({10, 0, 10});
    pickup_at(car->position() + car->forward() * 40.f);
    EXPECT_NEAR(guidance->arrow_angle(), 0.f, 1e-4f);
}

TEST_F(GuidanceStrip, StopCuesReplaceTheDistanceNearThePickupUnlessHeld) {
    // Up to 30 m a cue takes the place of the distance, and 31 m shows metres again. At 5 m the
    // words depend on speed: 2.0 m/s asks for a standstill, 0.5 m/s names the circle again.
    struct Case {
        float dist;
        double speed_mps;
        bool holding;
        const char* line;
        bool cue;
    } cases[] = {
        {25.f, 3.0, false, "Rejoins Brice · Arrête-toi dans le cercle", true},
        {5.f, 2.0, false, "Rejoins Brice · Immobilise la voiture", true},
        {5.f, 0.5, false, "Rejoins Brice · Arrête-toi dans le cercle", true},
        {30.f, 3.0, false, "Rejoins Brice · Arrête-toi dans le cercle", true},
        {25.f, 3.0, true, "Rejoins Brice · 25\u00a0m", false},
        {31.f, 3.0, false, "Rejoins Brice · 31\u00a0m", false},
    };
    for (const Case& c : cases) {
        guidance->set_speed_mps(c.speed_mps);
        pickup_at({0, 0, -c.dist});
        // Set after the leg has begun, so the line has to follow the change at once. It is set in
        // each row because the flag from the holding row would otherwise carry over into the next.
        guidance->set_holding(c.holding);
        EXPECT_EQ(guidance->nav_text(), c.line) << c.dist << " " << c.holding;
        EXPECT_EQ(guidance->nav_label()->theme_type_variation(), c.cue ? "LABEL_ACCENT" : "LABEL_LABEL");
        // The measured distance stays available even while a cue hides it from the line.
        EXPECT_NEAR(guidance->distance_m(), c.dist, 1e-4);
    }
}

TEST_F(GuidanceStrip, DistancesReadWholeMetresInTheGridAndTheKitsFormInDistricts) {
    pickup_at({0, 0, -987.4f});
    EXPECT_EQ(guidance->nav_text(), "Rejoins Brice · 987\u00a0m");
    RouteGuide guide; // a district world's guide, here without a route: the straight distance
    guidance->set_route_guide(&guide);
    // Below a kilometre the kit rounds to tens, so 987 and 994 both read 990. 995 rounds up to
    // 1000 and therefore switches to kilometres, with a decimal comma.
    struct Case {
        float dist;
        const char* tail;
    } cases[] = {{1234.f, "1,2\u00a0km"}, {987.f, "990\u00a0m"}, {994.f, "990\u00a0m"}, {995.f, "1,0\u00a0km"}};
    for (const Case& c : cases) {
        pickup_at({0, 0, -c.dist});
        EXPECT_EQ(guidance->nav_text(), std::string("Rejoins Brice · ") + c.tail) << c.dist;
    }
    auto r = ride();
    guidance->set_target({0, 0, -1234.f});
    guidance->begin_destination(r, "");
    EXPECT_EQ(guidance->nav_text(), "Dépose Brice · 1,2\u00a0km");
    // The guide is a local of this body while the strip lives on in the session's tree, so the
    // pointer is taken back before the guide goes away.
    guidance->set_route_guide(nullptr);
}

TEST_F(GuidanceStrip, WithoutATargetTheLineEndsInDashes) {
    // No target was set: the leg still counts as guiding, with -1 standing for an unknown distance
    // and dashes in the line.
    guidance->begin_pickup(ride());
    EXPECT_EQ(guidance->nav_text(), "Rejoins Brice · --");
    EXPECT_DOUBLE_EQ(guidance->distance_m(), -1.0);
    EXPECT_TRUE(guidance->is_guiding());
}

TEST_F(GuidanceStrip, MarkerLegsNameTheMarkerAndNeverCueAStop) {
    // 10 m at 3 m/s is well inside the range where a pickup shows a stop cue, yet a marker leg
    // keeps its distance. An empty label falls back to a general word.
    guidance->set_speed_mps(3.0);
    FreeMarker marker{3, {0, 0, -10}, ""};
    guidance->begin_marker(marker);
    EXPECT_EQ(guidance->mode(), Guidance::Mode::MARKER);
    EXPECT_EQ(guidance->nav_text(), "Rejoins Repère · 10\u00a0m");
    marker.label = "Marché Central";
    guidance->begin_marker(marker);
    EXPECT_EQ(guidance->nav_text(), "Rejoins Marché Central · 10\u00a0m");
    // Cleared first, or the previous marker would still be guiding and hide whether the new one
    // was refused.
    guidance->clear();
    guidance->begin_marker(FreeMarker{3, {NAN, 0, 0}, "x"}); // no finite position: ignored
    EXPECT_FALSE(guidance->is_guiding());
}

TEST_F(GuidanceStrip, FollowsTheSessionsMarkerAndHidesForTheMap) {
    GameState& game = session.game();
    game.free_marker_changed.emit(FreeMarker{4, {0, 0, -60}, "Akwa"});
    EXPECT_EQ(guidance->mode(), Guidance::Mode::MARKER);
    EXPECT_TRUE(guidance->is_card_visible());
    // Hiding affects the card alone: it comes back afterwards without the marker being sent again.
    guidance->set_hidden_by_map(true);
    EXPECT_FALSE(guidance->is_card_visible());
    guidance->set_hidden_by_map(false);
    EXPECT_TRUE(guidance->is_card_visible());
    // A default marker ends the leg. The aim point then has no finite position, so its users have
    // to test for that.
    game.free_marker_changed.emit(FreeMarker{});
    EXPECT_FALSE(guidance->is_guiding());
    EXPECT_FALSE(guidance->is_card_visible());
    EXPECT_FALSE(std::isfinite(guidance->aim_point().x));
}

TEST_F(GuidanceStrip, BadgeColourFollowsTheLegAndTheArrowKeepsItsShapesBetweenFrames) {
    const Tokens tokens = UiKit::tokens_of(guidance);
    pickup_at({0, 0, -100});
    DirectionArrow* arrow = guidance->arrow();
    EXPECT_EQ(arrow->badge_color, tokens.color("positive"));
    guidance->set_target({0, 0, -100});
    guidance->begin_destination(ride(), "");
    EXPECT_EQ(arrow->badge_color, tokens.color("accent"));
    EXPECT_EQ(arrow->arrow_color, tokens.color("on_accent"));

    // The arrow is given a size by hand, as no layout runs here before it is drawn.
    arrow->set_size({26, 26});
    kv::Canvas canvas;
    arrow->draw_tree(canvas, glm::mat3(1.f), glm::vec4(1.f));
    arrow->set_angle(0.7f);
    arrow->draw_tree(canvas, glm::mat3(1.f), glm::vec4(1.f));
    EXPECT_EQ(arrow->mesh_builds(), 1); // turning does not rebuild
    // A plain field write; the next draw notices the new colour and builds the shapes a second
    // time, whereas the change of angle before it reused them.
    arrow->badge_color = tokens.color("danger");
    arrow->draw_tree(canvas, glm::mat3(1.f), glm::vec4(1.f));
    EXPECT_EQ(arrow->mesh_builds(), 2);
    EXPECT_EQ(arrow->ui_colors()[2], tokens.color("danger"));
}

} // namespace
} // namespace korvane
