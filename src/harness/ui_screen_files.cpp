// UiScreenSet: what one capture of the screen contract leaves behind: the image of the
// window, the rectangles of every visible interface node, and one "UI_SCREEN" line.

#include "src/harness/ui_screen_set.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "engine/io/file_io.h"
#include "engine/io/output_folder.h"
#include "engine/io/paths.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/scene/node.h"
#include "engine/ui/label.h"

namespace korvane {

namespace {

// The labels that count as clipped, with their paths, at or below `node` (hidden ones are
// walked and fail the visibility test).
void clipped(const kv::Node& node, std::vector<std::string>* paths, int& count) {
    // A label is cut when its text is wider than itself or when it sticks out of its parent
    // sideways. Height is not tested.
    if (auto* label = dynamic_cast<const kv::Label*>(&node);
        label && label->is_visible_in_tree() && !label->text().empty()) {
        bool cut = false;
        // Wrapped labels and those with an ellipsis skip the width test. For the others the widest
        // line decides, and a label without a font measures 0.
        if (!label->wrap() && !label->ellipsis()) {
            int widest = 0;
            if (auto font = label->font())
                for (const std::string& line : kv::split(label->text(), '\n'))
                    widest = std::max(widest, font->measure(line, label->font_size()));
            cut = widest > label->size().x + UiScreenSet::CLIP_EPSILON_PX;
        }
        // Runs only if the first test found nothing. A parent without width is passed over, since
        // every label with a width would stick out of it.
        if (const kv::Control* parent = label->parent_control(); !cut && parent && parent->size().x > 0.f) {
            const kv::Rect2 mine = label->global_rect(), theirs = parent->global_rect();
            cut = mine.position.x < theirs.position.x - UiScreenSet::CLIP_EPSILON_PX ||
                  mine.end().x > theirs.end().x + UiScreenSet::CLIP_EPSILON_PX;
        }
        if (cut) {
            // Counted even when no paths are wanted, so both public functions can share this walk.
            ++count;
            if (paths) paths->push_back(node.path() + " '" + label->text() + "'");
        }
    }
    // The children are walked whatever the outcome for this node.
    for (const auto& child : node.children())
        clipped(*child, paths, count);
}

} // namespace

// No text and a blank text stay distinct: the first is passed on as no value, the second as an
// empty string after trimming.
std::optional<std::string> UiScreenSet::resolve_out_dir(const std::optional<std::string>& text, std::string* problem) {
    std::optional<std::string> asked;
    if (text) asked = std::string(kv::trim(*text));
    return kv::OutputFolder::resolve(asked, kv::path_join(kv::resource_root(), OUTPUT_ROOT), DEFAULT_OUT_DIR, problem);
}

// Fractions are dropped, not rounded: 1279.9 by 720 gives "1279x720".
std::string UiScreenSet::resolution_text(glm::vec2 size) { return kv::str_format("%dx%d", int(size.x), int(size.y)); }

// Number 3 with the id "map" gives "03_map". The padding keeps names in order up to 99.
std::string UiScreenSet::file_stem(int nn, const std::string& id) { return kv::str_format("%02d_%s", nn, id.c_str()); }

// Gives, for example, "1280x720/03_map.png" below the folder. The id and the extension are tested
// by themselves as well as in the joined name, and no path is built if one of them is not a plain
// name.
std::optional<std::string> UiScreenSet::shot_path(const std::string& folder, glm::vec2 size, int nn,
                                                  const std::string& id, const std::string& extension) {
    const std::string name = file_stem(nn, id) + "." + extension;
    if (!kv::OutputFolder::is_plain_name(id) || !kv::OutputFolder::is_plain_name(extension) ||
        !kv::OutputFolder::is_plain_name(name))
        return std::nullopt;
    return kv::path_join(kv::path_join(folder, resolution_text(size)), name);
}

// The rectangle is written as x, y, width and height. The list is indented with tabs and ends with
// a newline, and an empty list still gives a valid JSON array.
std::string UiScreenSet::items_json(const std::vector<LayoutItem>& items) {
    nlohmann::json list = nlohmann::json::array();
    for (const LayoutItem& it : items) {
        // nlohmann's objects keep their keys sorted.
        list.push_back({{"group", it.group},
                        {"id", it.id},
                        {"kind", it.kind},
                        {"radius", it.radius},
                        {"rect", {it.rect.position.x, it.rect.position.y, it.rect.size.x, it.rect.size.y}},
                        {"text_px", it.text_px}});
    }
    return list.dump(1, '\t') + "\n";
}

// Counts over the whole subtree, the root included; a null root counts 0.
int UiScreenSet::count_clipped_text(const kv::Node* root) {
    int count = 0;
    if (root) clipped(*root, nullptr, count);
    return count;
}

std::vector<std::string> UiScreenSet::clipped_text_paths(const kv::Node* root) {
    std::vector<std::string> paths;
    int count = 0;
    if (root) clipped(*root, &paths, count);
    return paths;
}

// Infinity stands for "no target seen yet" and becomes 0 at the end, so 0 can mean that there are
// no targets. The side is rounded down, 43.7 to 43, so the line does not overstate the smallest
// target.
int UiScreenSet::min_target_px(const std::vector<LayoutItem>& items) {
    double smallest = std::numeric_limits<double>::infinity();
    for (const LayoutItem& it : items)
        if (LayoutChecker::is_target(it)) smallest = std::min(smallest, LayoutChecker::target_side(it));
    return std::isfinite(smallest) ? int(std::floor(smallest)) : 0;
}

// Without a report the line keeps its full set of fields, filled from an empty report, and ok is 0
// whatever that report holds. Scripts that read the line depend on the field names.
std::string UiScreenSet::format_line(const std::string& id, glm::vec2 size, const LayoutReport* report,
                                     int clipped_text, int min_target) {
    // Must live until the line is built, because `r` may refer to it.
    const LayoutReport none;
    const LayoutReport& r = report ? *report : none;
    // A kind that is absent from the report has a share of 0.
    auto share = [&](const char* kind) {
        auto it = r.area_share.find(kind);
        return it == r.area_share.end() ? 0.0 : it->second;
    };
    // A share that is not finite is printed as 0.0000, which keeps "inf" and "nan" out of the
    // line.
    const double worst = std::isfinite(r.text_min_share) ? r.text_min_share : 0.0;
    const double hud_max = std::isfinite(r.text_max_hud_share) ? r.text_max_hud_share : 0.0;
    return kv::str_format("UI_SCREEN id=%s res=%s overlaps=%d road_zone=%d outside_safe=%d clipped_text=%d "
                          "hud_share=%.4f worst_text_share=%.4f min_target_px=%d radius_over=%d ok=%d "
                          "small_targets=%d text_max_hud_share=%.4f",
                          id.c_str(), resolution_text(size).c_str(), int(r.overlaps.size()),
                          int(r.road_zone_hits.size()), int(r.outside_safe.size()), clipped_text,
                          share("hud") + share("notification"), worst, min_target, int(r.radius_over.size()),
                          report && r.ok ? 1 : 0, int(r.small_targets.size()), hud_max);
}

// The steps run in a fixed order: names, picture, rectangles, checks, line. The first failure sets
// `failure` and returns before the line is made. If the rectangles cannot be written, the picture
// saved before them stays on disk.
UiScreenSet::Capture UiScreenSet::write_capture(const kv::Image& image, const std::vector<const kv::Node*>& roots,
                                                const std::string& folder, glm::vec2 size, int nn,
                                                const std::string& id, std::string_view group,
                                                const LaunchOptions& options) {
    Capture out;
    const std::optional<std::string> png = shot_path(folder, size, nn, id, "png");
    const std::optional<std::string> json = shot_path(folder, size, nn, id, "json");
    // Both paths are settled before anything is written, so a bad id leaves no file behind.
    if (!png || !json) {
        out.failure = kv::str_format("the capture id '%s' is not a plain file name", id.c_str());
        return out;
    }
    const std::string png_name = file_stem(nn, id) + ".png";
    if (image.empty()) {
        out.failure = kv::str_format("could not read the viewport for %s", png_name.c_str());
        return out;
    }
    // Cleared so that the number in the message cannot be left over from an earlier call. An error
    // of 0 then means that the save failed without setting errno.
    errno = 0;
    if (!image.save_png(*png)) {
        out.failure = kv::str_format("could not save %s (error %d)", png->c_str(), errno);
        return out;
    }

    // The items of all roots go into one list, so the check sees the capture as a whole and not
    // root by root.
    std::vector<LayoutItem> items;
    const KindTable kinds = all_kinds();
    for (const kv::Node* root : roots) {
        std::vector<LayoutItem> found = LayoutChecker::collect(root, kinds);
        items.insert(items.end(), found.begin(), found.end());
    }
    std::string error;
    // The file is written from the same list that is checked next, so the stored rectangles are
    // the ones the report is about.
    if (!kv::write_file_atomic(*json, items_json(items), &error)) {
        out.failure = kv::str_format("could not write the rectangles of %s (%s)", id.c_str(), error.c_str());
        return out;
    }
    out.report = check_capture(items, size, group, options);
    // The counts are added up per root, so a root that lies below another one in the list would
    // have its clipped labels counted twice.
    int clipped_text = 0;
    for (const kv::Node* root : roots)
        clipped_text += count_clipped_text(root);
    out.line = format_line(id, size, &out.report, clipped_text, min_target_px(items));
    return out;
}

} // namespace korvane
