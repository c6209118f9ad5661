#pragma once
// The pickup and drop-off points of a district: the bundle's places and the street spots
// derived from its named streets, indexed by id, kind, district and access node.
// Place records are shared with the loaded bundle (not copied); every list handed out is
// a new list of shared records. Spots are only in the spot list and the id index.
// Built once; afterwards only add_spots changes it. Reads are safe from any thread
// while nothing changes it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "src/district/district_records.h"

namespace korvane {

class DistrictData;
class DistrictGraph;

using PlacePtr = std::shared_ptr<const PlaceRecord>;

class PlaceCatalog {
public:
    // The bundle's places without spots; empty (after an error line) without a bundle.
    static std::shared_ptr<PlaceCatalog> from_data(std::shared_ptr<const DistrictData> d);
    // The graph's bundle plus the street spots derived from it.
    static std::shared_ptr<PlaceCatalog> from_graph(std::shared_ptr<const DistrictGraph> g);

    // Replaces the street spots. A spot whose id is empty or already known (a place, or
    // an earlier spot of this call) is dropped.
    void add_spots(const std::vector<PlaceRecord>& spots);

    // Places in id order; spots are not counted by size.
    std::vector<PlacePtr> all() const { return places_; }
    size_t size() const { return places_.size(); }
    // Spots by access node, then id.
    std::vector<PlacePtr> spots() const { return spots_; }
    size_t spot_count() const { return spots_.size(); }
    bool is_spot(const std::string& id) const;

    // The place or spot with that id, or null.
    PlacePtr get_place(const std::string& id) const;
    bool has_place(const std::string& id) const { return by_id_.count(id) != 0; }
    // The text-table text of "place.<id>" when it exists, else the record's name; empty
    // for an unknown id.
    std::string name_of(const std::string& id) const;

    std::vector<PlacePtr> by_kind(const std::string& kind) const;
    std::vector<PlacePtr> by_district(const std::string& district_id) const;
    std::vector<PlacePtr> at_access_node(int64_t node) const;
    // The smallest place id at that access node, or empty text.
    std::string first_at_access_node(int64_t node) const;
    // Places (not spots) with min_m <= ground distance <= max_m (no lower bound for
    // min_m <= 0), nearest first, then by id; empty when min_m > max_m.
    std::vector<PlacePtr> near(const glm::vec3& pos, double min_m, double max_m) const;

private:
    static std::vector<PlacePtr> lookup(const std::map<std::string, std::vector<PlacePtr>>& index,
                                        const std::string& key);

    std::shared_ptr<const DistrictData> data_;
    std::vector<PlacePtr> places_;
    std::vector<PlacePtr> spots_;
    std::unordered_map<std::string, PlacePtr> by_id_;
    std::map<std::string, std::vector<PlacePtr>> by_kind_;
    std::map<std::string, std::vector<PlacePtr>> by_district_;
    std::map<int64_t, std::vector<PlacePtr>> by_node_;
};

} // namespace korvane
