#pragma once
// Gameplay constants read by more than one part of the game. Each name ends in its
// unit: S seconds, M metres, MPS metres per second, MPS2 metres per second squared,
// RAD radians, DEG degrees, FCFA whole francs CFA. D_ names concern district worlds,
// S_ names services. Constants of a single class live on that class.

#include <cstdint>

namespace korvane {

struct Tunables {
    Tunables() = delete;

    // Session, offers and results
    static constexpr double SHIFT_DURATION_S = 180.0;
    static constexpr double OFFER_TTL_S = 15.0;
    static constexpr double FIRST_OFFER_DELAY_S = 2.0;
    static constexpr double NEXT_OFFER_DELAY_S = 1.5;
    static constexpr double RESULT_CARD_AUTO_S = 4.0;

    // Stop circle
    static constexpr double BEACON_RADIUS_M = 6.0;
    static constexpr double STOP_SPEED_MPS = 1.0;
    static constexpr double STOP_HOLD_S = 0.6;

    // Music
    static constexpr double MUSIC_NEAR_M = 80.0;
    static constexpr double MUSIC_FAR_M = 90.0;

    // Par time and grid-world prices
    static constexpr double PAR_SPEED_MPS = 9.0;
    static constexpr double PAR_OVERHEAD_S = 6.0;
    static constexpr int64_t FARE_BASE_FCFA = 300;
    static constexpr double FARE_PER_M_FCFA = 1.2;
    static constexpr int64_t DAMAGE_FEE_FCFA = 100;

    // Impacts and braking
    static constexpr double HEAVY_IMPACT_MPS = 8.0;
    static constexpr double LIGHT_IMPACT_MPS = 2.5;
    static constexpr double HARD_BRAKE_MPS2 = 20.0;

    // Seed and grid world
    static constexpr int64_t DEFAULT_SEED = 20261106;
    static constexpr double WORLD_WALL_M = 215.0;

    // Car
    static constexpr double CAR_MAX_SPEED_MPS = 26.0;
    static constexpr double CAR_REVERSE_MAX_MPS = 8.0;
    static constexpr double CAR_ACCEL_MPS2 = 12.0;
    static constexpr double CAR_BRAKE_MPS2 = 30.0;
    static constexpr double CAR_STEER_LOCK_STANDSTILL_RAD = 0.55;
    static constexpr double CAR_STEER_LOCK_MAX_SPEED_RAD = 0.18;
    static constexpr double CAR_HANDBRAKE_GRIP = 0.25;
    static constexpr double GRAVITY_MPS2 = 20.0;
    static constexpr double RECOVER_HOLD_S = 0.3;

    // Chase camera
    static constexpr double CAMERA_DISTANCE_M = 7.5;
    static constexpr double CAMERA_HEIGHT_M = 3.2;
    static constexpr double CAMERA_FOV_REST_DEG = 65.0;
    static constexpr double CAMERA_FOV_MAX_DEG = 85.0;
    static constexpr double CAMERA_SHAKE_MAX_M = 0.35;
    static constexpr double CAMERA_SHAKE_DECAY_S = 0.4;

    // District chunks
    static constexpr double CHUNK_SIZE_M = 400.0;
    static constexpr double CHUNK_LOAD_RADIUS_M = 650.0;
    static constexpr double CHUNK_UNLOAD_RADIUS_M = 900.0;
    static constexpr double CHUNK_SOLID_RADIUS_M = 250.0;
    static constexpr int64_t CHUNK_CHANGES_PER_FRAME = 1;

    // District offers of a timed shift
    static constexpr double D_PICKUP_MIN_M = 60.0;
    static constexpr double D_PICKUP_MAX_M = 250.0;
    static constexpr double D_ROUTE_MIN_M = 300.0;
    static constexpr double D_ROUTE_MAX_M = 800.0;
    static constexpr double D_ROUTE_MAX_BRIDGE_M = 1600.0;
    static constexpr double D_PICKUP_NEAR_M = 150.0;
    static constexpr double D_ROUTE_NEAR_M = 500.0;
    static constexpr double D_BRIDGE_MIN_M = 200.0;

    // District traffic, minimap, demand and jam
    static constexpr int64_t D_AGENTS_MIN = 18;
    static constexpr int64_t D_AGENTS_MAX = 28;
    static constexpr double D_AGENT_RADIUS_M = 450.0;
    static constexpr double D_MINIMAP_RADIUS_M = 300.0;
    static constexpr int64_t D_DEMAND_ACTIVE = 2;
    static constexpr double D_DEMAND_PERIOD_S = 45.0;
    static constexpr double D_TAXI_SHARE = 0.33;
    static constexpr double D_JAM_DRAG = 4.0;
    static constexpr double D_JAM_DRAG_FLOOR = 0.2;
    static constexpr double S_DEMAND_PERIOD_S = 300.0;

    // Route guide
    static constexpr double ROUTE_CHECK_S = 0.25;
    static constexpr double ROUTE_OFF_M = 30.0;
    static constexpr int64_t ROUTE_OFF_CHECKS = 2;
    static constexpr double ROUTE_REPLAN_MIN_S = 0.5;
    static constexpr double ROUTE_LOOK_AHEAD_M = 80.0;

    // Free-mode markers
    static constexpr double MARKER_REACH_M = 25.0;
    static constexpr double MARKER_SNAP_M = 150.0;

    // Minimap zoom
    static constexpr double MINIMAP_ZOOM_MIN_M = 300.0;
    static constexpr double MINIMAP_ZOOM_MAX_M = 550.0;
    static constexpr double MINIMAP_ZOOM_SLOW_MPS = 8.0;
    static constexpr double MINIMAP_ZOOM_FAST_MPS = 22.0;
    static constexpr double MINIMAP_ZOOM_TAU_S = 1.5;

    // Visits and the service watchdog
    static constexpr double VISIT_SAMPLE_S = 1.0;
    static constexpr double VISIT_TELEPORT_M = 50.0;
    static constexpr double SERVICE_END_GRACE_S = 600.0;
};

} // namespace korvane
