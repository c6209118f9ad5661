#pragma once
// UiScan: what the player can read on an interface. visible_texts() lists, under a node, one
// entry per text-showing control (plain labels, rich labels without their markup, buttons)
// that is visible in the tree and has a text, holding that control's whole text, in tree
// order. Hidden subtrees are skipped; nodes that are not controls (canvas layers, offscreen
// views) are walked through.

#include <string>
#include <vector>

namespace kv {
class Node;
}

namespace korvane {

class UiScan {
public:
    UiScan() = delete;
    static std::vector<std::string> visible_texts(const kv::Node* root);
};

} // namespace korvane
