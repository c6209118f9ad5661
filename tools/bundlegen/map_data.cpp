/*
 * Reads three GeoJSON files from one folder into plain lists of named lines and points, kept in
 * longitude and latitude. Loading is all or nothing: the first missing file, wrong structure or
 * bad position fills error, and no data is returned. Geometry is checked strictly, while absent
 * text properties just become empty strings. Nothing is cut to the district here, so code that
 * uses the lists has to expect features outside it.
 */
#include "tools/bundlegen/map_data.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/io/file_io.h"
#include "engine/io/json.h"

namespace korvane::bundlegen {
namespace {

using kv::Json;

// Existence is tested first so that a missing file gets its own message instead of a parse error.
// The list found belongs to the local parse result, so it is returned as a copy.
std::optional<Json> read_collection(const std::string& dir, const char* file, std::string& error) {
    std::string path = kv::path_join(dir, file);
    if (!kv::file_exists(path)) {
        error = kv::str_format("%s is missing", path.c_str());
        return std::nullopt;
    }
    kv::JsonParseResult r = kv::json_parse_file(path);
    if (!r.ok) {
        error = kv::str_format("%s is not valid JSON (%s)", path.c_str(), r.error_text().c_str());
        return std::nullopt;
    }
    const Json* features = kv::json_array(r.value, "features");
    if (!r.value.is_object() || kv::json_get_string(r.value, "type") != "FeatureCollection" || !features) {
        error = kv::str_format("%s is not a GeoJSON FeatureCollection with a features list", path.c_str());
        return std::nullopt;
    }
    return *features;
}

// GeoJSON puts longitude first. Further numbers, such as an altitude, are ignored, and out is
// written only on success.
bool read_position(const Json& v, P2& out) {
    if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return false;
    double lon = v[0].get<double>(), lat = v[1].get<double>();
    // NaN compares false with both limits and would slip past them, hence the isfinite tests.
    // Exactly 180 and 90 are accepted.
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180.0 || std::fabs(lat) > 90.0) return false;
    out = {lon, lat};
    return true;
}

// A value of another type counts as absent, so a ref stored as the number 3 gives an empty string.
std::string text_property(const Json& feature, const char* key) {
    const Json* props = kv::json_object(feature, "properties");
    if (!props) return "";
    const Json* v = kv::json_member(*props, key);
    return v && v->is_string() ? v->get<std::string>() : "";
}

// One bad feature rejects the whole file. Lines read before it stay in out, which load then
// discards. The feature number in the messages counts from 0.
bool read_lines(const Json& features, const std::string& file, std::vector<MapLine>& out, std::string& error) {
    for (size_t i = 0; i < features.size(); ++i) {
        const Json& f = features[i];
        const Json* geom = kv::json_object(f, "geometry");
        const Json* coords = geom ? kv::json_array(*geom, "coordinates") : nullptr;
        if (!geom || kv::json_get_string(*geom, "type") != "LineString" || !coords || coords->size() < 2) {
            error = kv::str_format("%s: feature %zu is not a LineString of at least 2 positions", file.c_str(), i);
            return false;
        }
        MapLine line;
        for (const Json& c : *coords) {
            P2 p;
            if (!read_position(c, p)) {
                error = kv::str_format("%s: feature %zu holds a position that is not a valid lon/lat pair",
                                       file.c_str(), i);
                return false;
            }
            line.lonlat.push_back(p);
        }
        line.name = text_property(f, "name");
        line.highway = text_property(f, "highway");
        line.ref = text_property(f, "ref");
        out.push_back(std::move(line));
    }
    return true;
}

} // namespace

std::optional<MapData> MapData::load(const std::string& dir, std::string& error) {
    if (!kv::dir_exists(dir)) {
        error = kv::str_format("the map data folder %s does not exist", dir.c_str());
        return std::nullopt;
    }
    MapData data;
    auto roads = read_collection(dir, ROADS_FILE, error);
    if (!roads || !read_lines(*roads, ROADS_FILE, data.roads, error)) return std::nullopt;
    auto rivers = read_collection(dir, RIVERS_FILE, error);
    if (!rivers || !read_lines(*rivers, RIVERS_FILE, data.rivers, error)) return std::nullopt;
    auto points = read_collection(dir, COMMUNITIES_FILE, error);
    if (!points) return std::nullopt;
    // An empty list passes; the generator is what reports a district without quarters.
    for (size_t i = 0; i < points->size(); ++i) {
        const Json& f = (*points)[i];
        const Json* geom = kv::json_object(f, "geometry");
        // The coordinates of a Point are the position itself, not a list of positions, so they go
        // straight to read_position.
        const Json* coords = geom ? kv::json_member(*geom, "coordinates") : nullptr;
        MapPoint p;
        if (!geom || kv::json_get_string(*geom, "type") != "Point" || !coords || !read_position(*coords, p.lonlat)) {
            error = kv::str_format("%s: feature %zu is not a Point with a valid lon/lat pair", COMMUNITIES_FILE, i);
            return std::nullopt;
        }
        p.name = text_property(f, "name");
        p.place = text_property(f, "place");
        data.communities.push_back(std::move(p));
    }
    return data;
}

} // namespace korvane::bundlegen
