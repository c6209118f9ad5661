/*
 * Renders the figures of a layout report as one line of key=value pairs, leaving the report
 * unchanged.
 */
#include "src/harness/layout_report.h"

#include <cmath>

#include "engine/core/format.h"

namespace korvane {

std::string LayoutReport::summary(int clipped_text) const {
    auto hud = area_share.find("hud");
    // A report that was only default-built has no area entries, so its hud share prints as 0.000.
    double hud_share = hud == area_share.end() ? 0.0 : hud->second;
    std::string line = kv::str_format("overlaps=%d road_zone=%d outside_safe=%d", int(overlaps.size()),
                                      int(road_zone_hits.size()), int(outside_safe.size()));
    if (clipped_text >= 0) line += kv::str_format(" clipped_text=%d", clipped_text);
    line += kv::str_format(" hud_share=%.3f worst_text_share=%.4f min_target_px=%d radius_over=%d", hud_share,
                           text_min_share, int(std::lround(min_target_px)), int(radius_over.size()));
    return line;
}

} // namespace korvane
