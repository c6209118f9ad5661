/*
 * Gathers interface texts by a depth-first walk in which a control's own text comes before those
 * of its children; a null root gives an empty list.
 */
#include "src/harness/ui_scan.h"

#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_label.h"

namespace korvane {

namespace {

void walk(const kv::Node* node, std::vector<std::string>& out) {
    if (node == nullptr || node->is_queued_for_deletion()) return;
    if (const auto* c = dynamic_cast<const kv::Control*>(node)) {
        // Returning here leaves out the children as well, including those that are not controls.
        if (!c->is_visible_in_tree()) return;
        std::string text;
        // The first matching type supplies the text. Other controls add nothing themselves, but
        // their children are still walked.
        if (const auto* label = dynamic_cast<const kv::Label*>(c))
            text = label->text();
        else if (const auto* rich = dynamic_cast<const kv::RichLabel*>(c))
            text = rich->plain_text();
        else if (const auto* button = dynamic_cast<const kv::Button*>(c))
            text = button->text();
        if (!text.empty()) out.push_back(std::move(text));
    }
    for (const auto& child : node->children())
        walk(child.get(), out);
}

} // namespace

std::vector<std::string> UiScan::visible_texts(const kv::Node* root) {
    std::vector<std::string> out;
    walk(root, out);
    return out;
}

} // namespace korvane
