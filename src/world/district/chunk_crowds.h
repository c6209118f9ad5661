#pragma once
// ChunkCrowds: the people of a chunk's landmarks and street life, each an instanced node
// named "Crowd", or a node so named holding it cut into cells (InstanceCells). Found to be
// dropped when the quality preset has no crowds, or hidden behind the main menu.

#include <vector>

namespace kv {
class Node;
} // namespace kv

namespace korvane {

class ChunkCrowds {
public:
    ChunkCrowds() = delete;

    static bool is_crowd(const kv::Node& node);
    // The crowds below `root` (not `root` itself), in tree order; a crowd is not entered.
    static std::vector<kv::Node*> find(kv::Node& root);
    // Frees the crowds below `root`; how many (0 for a null root).
    static int drop(kv::Node* root);
};

} // namespace korvane
