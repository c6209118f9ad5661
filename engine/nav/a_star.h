#pragma once
// A* path-finder over weighted 3D points.
//
// Points carry a non-negative id, a position and a weight scale; links join two points
// one way or both ways. A search is deterministic:
//   - the open list is a binary min-heap ordered by f = g + estimate and, on equal f,
//     by the smaller point id (no decrease-key: a point may sit in the heap several times);
//   - the goal test is made when a point is taken out of the heap;
//   - among predecessors reaching a point at exactly the same cost, the smaller id wins.
// So the same graph always returns the same path, whatever the order it was built in.
//
// Searches only read the graph: several threads may search the same AStar at once as long
// as nobody edits it meanwhile (and overridden costs are themselves safe to call).

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace kv {

class AStar {
public:
    virtual ~AStar() = default;

    // Re-adding an id updates its position and weight and keeps its links. Negative ids
    // and negative or non-finite weight scales are refused with a warning.
    void add_point(int64_t id, const glm::vec3& position, double weight_scale = 1.0);
    // Room for `points` points, so that adding that many allocates once.
    void reserve(size_t points);
    bool has_point(int64_t id) const;
    // Also removes every link to and from the point.
    void remove_point(int64_t id);
    // A link from a to b (and from b to a when bidirectional). Unknown ids and a == b are
    // refused with a warning.
    void connect_points(int64_t a, int64_t b, bool bidirectional = true);
    // Removes a -> b (and b -> a when bidirectional).
    void disconnect_points(int64_t a, int64_t b, bool bidirectional = true);
    // bidirectional: a link in either direction; otherwise: a link usable from a to b.
    bool are_points_connected(int64_t a, int64_t b, bool bidirectional = true) const;
    // The points reachable in one step from id, ascending.
    std::vector<int64_t> get_point_connections(int64_t id) const;

    // [from] when from == to; empty when unknown or unreachable.
    std::vector<int64_t> get_id_path(int64_t from, int64_t to) const;
    std::vector<glm::vec3> get_point_path(int64_t from, int64_t to) const;

    // (0, 0, 0) for an unknown id.
    glm::vec3 get_point_position(int64_t id) const;
    // 1.0 for an unknown id.
    double get_point_weight_scale(int64_t id) const;
    size_t point_count() const { return index_.size(); }
    std::vector<int64_t> point_ids() const; // ascending
    // The point nearest to p in 3D; -1 when empty; the smaller id on ties.
    int64_t get_closest_point(const glm::vec3& p) const;
    void clear();

protected:
    // Cost of the step from a to b (default: 3D distance); the search multiplies it by
    // b's weight scale.
    virtual double compute_cost(int64_t from, int64_t to) const;
    // Estimate from a point to the goal (default: 3D distance).
    virtual double estimate_cost(int64_t from, int64_t to) const;

private:
    struct Point {
        int64_t id = -1;
        glm::vec3 position{0.f};
        double weight_scale = 1.0;
        bool alive = false;
        std::vector<int> out; // slots reachable in one step, sorted by id
        std::vector<int> in;  // slots that link to this one (for removal)
    };

    int slot_of(int64_t id) const;
    static void insert_sorted(std::vector<int>& list, int slot, const std::vector<Point>& points);
    static void erase_value(std::vector<int>& list, int slot);

    std::vector<Point> points_;
    std::vector<int> free_slots_;
    std::unordered_map<int64_t, int> index_;
};

} // namespace kv
