/*
 * Builds a sorted list of shared place records, fills the lookups from it and answers queries by
 * id, kind, district, node or distance. Because the list is sorted before the indexes are filled,
 * the lists per kind, district and node come out in id order too. Street spots are added
 * afterwards, and their ids must not displace a place's. Queries that find nothing return an empty
 * list, empty text or null.
 */
#include "src/district/place_catalog.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/street_spots.h"

namespace korvane {

namespace {

bool by_id(const PlacePtr& a, const PlacePtr& b) { return a->id < b->id; }

} // namespace

std::shared_ptr<PlaceCatalog> PlaceCatalog::from_data(std::shared_ptr<const DistrictData> d) {
    auto c = std::make_shared<PlaceCatalog>();
    if (!d) {
        kv::log_error("PlaceCatalog.from_data: no district data");
        return c;
    }
    c->data_ = d;
    c->places_.reserve(d->places.size());
    // Each record is shared with the bundle: the pointer keeps the whole bundle alive.
    for (const PlaceRecord& p : d->places)
        c->places_.push_back(PlacePtr(d, &p));
    // Ids are text compared byte by byte, which for UTF-8 is code point order.
    std::stable_sort(c->places_.begin(), c->places_.end(), by_id);
    for (const PlacePtr& p : c->places_) {
        // emplace keeps the first record of a repeated id, while the list and the other indexes
        // hold them all; the stable sort makes that the one earliest in the bundle.
        c->by_id_.emplace(p->id, p);
        c->by_kind_[p->kind].push_back(p);
        c->by_district_[p->district].push_back(p);
        c->by_node_[p->access_node].push_back(p);
    }
    return c;
}

std::shared_ptr<PlaceCatalog> PlaceCatalog::from_graph(std::shared_ptr<const DistrictGraph> g) {
    if (!g) return from_data(nullptr);
    auto c = from_data(g->district);
    // Without a bundle, from_data has already logged the error and returned an empty catalogue, so
    // there is nothing to derive spots from.
    if (g->district) c->add_spots(StreetSpots::derive(g.get(), g->district.get()));
    return c;
}

void PlaceCatalog::add_spots(const std::vector<PlaceRecord>& spots) {
    // Old spots leave the id index first, so that the same spot ids can be accepted again below.
    // The pointer comparison erases an entry only if it is that very spot.
    for (const PlacePtr& s : spots_) {
        auto it = by_id_.find(s->id);
        if (it != by_id_.end() && it->second == s) by_id_.erase(it);
    }
    spots_.clear();
    for (const PlaceRecord& s : spots) {
        if (s.id.empty() || by_id_.count(s.id)) continue;
        // Copied, because the caller's vector need not outlive the call.
        auto p = std::make_shared<const PlaceRecord>(s);
        by_id_.emplace(p->id, p);
        spots_.push_back(std::move(p));
    }
    std::stable_sort(spots_.begin(), spots_.end(), [](const PlacePtr& a, const PlacePtr& b) {
        if (a->access_node != b->access_node) return a->access_node < b->access_node;
        return a->id < b->id;
    });
}

bool PlaceCatalog::is_spot(const std::string& id) const {
    return std::any_of(spots_.begin(), spots_.end(), [&](const PlacePtr& s) { return s->id == id; });
}

PlacePtr PlaceCatalog::get_place(const std::string& id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

std::string PlaceCatalog::name_of(const std::string& id) const {
    PlacePtr p = get_place(id);
    if (!p) return "";
    const std::string key = "place." + id;
    if (Strings::has_key(key)) return Strings::t(key);
    return p->name;
}

std::vector<PlacePtr> PlaceCatalog::lookup(const std::map<std::string, std::vector<PlacePtr>>& index,
                                           const std::string& key) {
    auto it = index.find(key);
    return it == index.end() ? std::vector<PlacePtr>{} : it->second;
}

std::vector<PlacePtr> PlaceCatalog::by_kind(const std::string& kind) const { return lookup(by_kind_, kind); }

std::vector<PlacePtr> PlaceCatalog::by_district(const std::string& district_id) const {
    return lookup(by_district_, district_id);
}

std::vector<PlacePtr> PlaceCatalog::at_access_node(int64_t node) const {
    auto it = by_node_.find(node);
    return it == by_node_.end() ? std::vector<PlacePtr>{} : it->second;
}

std::string PlaceCatalog::first_at_access_node(int64_t node) const {
    auto it = by_node_.find(node);
    // The front has the smallest id because places were indexed in sorted order. Spots are not in
    // this index, so a node with just a spot gives empty text.
    return it == by_node_.end() || it->second.empty() ? "" : it->second.front()->id;
}

std::vector<PlacePtr> PlaceCatalog::near(const glm::vec3& pos, double min_m, double max_m) const {
    std::vector<std::pair<double, PlacePtr>> found;
    // No distance is negative: a negative upper bound holds nothing.
    if (min_m > max_m || max_m < 0.0) return {};
    const double max2 = max_m * max_m;
    // Distances are compared squared, which saves the roots. A lower bound of zero or less becomes
    // -1, which no square can fall below; squaring -5 as it stands would demand 25 and drop the
    // places nearer than 5 m.
    const double min2 = min_m > 0.0 ? min_m * min_m : -1.0;
    for (const PlacePtr& p : places_) {
        const double dx = p->x - double(pos.x), dz = p->z - double(pos.z);
        const double d2 = dx * dx + dz * dz;
        if (d2 <= max2 && d2 >= min2) found.emplace_back(d2, p);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->id < b.second->id;
    });
    std::vector<PlacePtr> out;
    out.reserve(found.size());
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

} // namespace korvane
