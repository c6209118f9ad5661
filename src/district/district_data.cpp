// District bundle loading.
//
//   1. helpers: JSON readings that never throw, coordinates, chunk paths
//   2. DistrictLoader: the load steps in their order, first problem wins
//   3. text registration (process-wide list of registered keys)
//   4. DistrictData: accessors and chunk reading

#include "src/district/district_data.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/json.h"
#include "src/core/strings.h"
#include "src/district/district_binary.h"

namespace korvane {

// ---------------------------------------------------------------------------------------
// 1. Helpers
// ---------------------------------------------------------------------------------------

namespace {

using kv::Json;
using ll = long long;

// The value is a static local, so the returned reference stays valid after the call. as_object
// hands it out for a bad entry, whose members then read as missing: a required id comes out empty
// and is refused by the caller's own check.
const Json& empty_object() {
    static const Json value = Json::object();
    return value;
}

// A list entry that is not an object reads as an empty object.
const Json& as_object(const Json& v) { return v.is_object() ? v : empty_object(); }

// Any value as text; a missing one is empty.
std::string text_of(const Json& obj, const char* key) {
    const Json* v = kv::json_member(obj, key);
    return v ? kv::json_to_text(*v) : std::string();
}

double number_of(const Json& obj, const char* key, double fallback = 0.0) {
    return kv::json_get_number(obj, key, fallback);
}

// A number truncated toward zero, clamped into the 32-bit range (no cast of a huge value).
int64_t truncated(double v) {
    // For example 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647. The clamp has to come
    // before the cast, because converting a double that does not fit the integer type is
    // undefined.
    double t = std::trunc(v);
    if (t < -2147483648.0) return INT32_MIN;
    if (t > 2147483647.0) return INT32_MAX;
    return int64_t(t);
}

// A numeric member whose truncation fits 32 bits (chunk indices).
bool int32_member(const Json* v, int32_t& out) {
    if (!v || !v->is_number()) return false;
    double t = std::trunc(kv::json_number(*v));
    // The test is written as a negated "in range" so that a NaN, which fails every ordered
    // comparison, is refused as well. On false, `out` keeps its old value.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    out = int32_t(t);
    return true;
}

// Whether the member is a number whose truncation is an index below `count`.
bool index_member(const Json& obj, const char* key, int64_t count, int64_t& out) {
    const Json* v = kv::json_member(obj, key);
    if (!v || !v->is_number()) return false;
    // The fallback of -1 lies outside the range, so a number that cannot be read fails the next
    // test. With a count of 4, 3.7 becomes index 3 and 4.0 is refused; with a count of 0 nothing
    // passes.
    double t = std::trunc(kv::json_number(*v, -1.0));
    if (!(t >= 0.0 && t < double(count))) return false;
    out = int64_t(t);
    return true;
}

// The limit itself is still allowed: 1000000.0 passes on either side of zero.
bool coord_ok(double v) { return std::isfinite(v) && std::fabs(v) <= DistrictData::MAX_COORD_M; }

// A point is a list whose first two elements are x and z; anything else is (0, 0).
bool read_point(const Json& v, glm::vec2& out) {
    out = glm::vec2(0.0f);
    // A malformed point still counts as success and stays in its ring as a vertex at the origin;
    // false is kept for a coordinate that is out of bounds.
    if (!v.is_array() || v.size() < 2) return true;
    double x = kv::json_number(v[0], 0.0), z = kv::json_number(v[1], 0.0);
    if (!coord_ok(x) || !coord_ok(z)) return false;
    // The bounds were checked on the doubles, before narrowing. Near the 1000000 m limit
    // neighbouring floats are 0.0625 m apart, so far points lose some precision here.
    out = glm::vec2(float(x), float(z));
    return true;
}

bool read_ring(const Json& v, GroundRing& out) {
    // A value that is not a list gives an empty ring and still returns true. How many points are
    // enough is up to the caller: water asks for 3, the outline accepts fewer.
    out.clear();
    if (!v.is_array()) return true;
    out.reserve(v.size());
    for (const Json& p : v) {
        glm::vec2 pt;
        if (!read_point(p, pt)) return false;
        out.push_back(pt);
    }
    return true;
}

// Empty, absolute, holding ".." or a NUL, or leaving the bundle once links are resolved.
bool chunk_path_ok(const std::string& file, const std::string& dir) {
    // The search for ".." looks at the whole text and not at path parts, so a plain file name such
    // as "a..b" is refused too.
    if (file.empty() || file[0] == '/' || file.find("..") != std::string::npos) return false;
    // A JSON string can carry a NUL, and a C-style path ends at the first one, so the path opened
    // could differ from the path checked.
    if (file.find('\0') != std::string::npos) return false;
    return kv::path_is_inside(dir + "/" + file, dir);
}

// `what` is the subject of the sentence, as in "label L1 has a coordinate that is not finite or
// beyond 1000000 m".
std::string coord_problem(const std::string& what) {
    return kv::str_format("%s has a coordinate that is not finite or beyond %.0f m", what.c_str(),
                          DistrictData::MAX_COORD_M);
}

// One list serves the whole process, not one bundle. It is returned by mutable reference because
// register_texts edits it in place.
std::vector<std::string>& registered_keys() {
    static std::vector<std::string> keys;
    return keys;
}

} // namespace

// ---------------------------------------------------------------------------------------
// 2. The load steps
// ---------------------------------------------------------------------------------------

class DistrictLoader {
public:
    // Only a reference is kept, so the DistrictData must outlive the loader. load_from meets this
    // by running a temporary loader on an object it owns.
    explicit DistrictLoader(DistrictData& d) : d_(d) {}

    // The first problem's message, or empty on success.
    std::string run(const std::string& given) {
        // Trimming serves this test only; a path with spaces around it is used as given.
        if (kv::trim(given).empty()) return "the directory path is empty";
        std::string dir = given;
        // "maps/a//" becomes "maps/a". The size test keeps the root "/" intact, and the "://" test
        // keeps a bare scheme prefix from losing its slashes.
        while (dir.size() > 1 && dir.back() == '/' && !kv::ends_with(dir, "://"))
            dir.pop_back();
        // Set before the steps below, since read_graph and read_chunks build their paths from it.
        d_.dir_ = dir;

        const std::string manifest_path = dir + "/manifest.json";
        std::string why;
        auto text = kv::read_file(manifest_path, DistrictData::MAX_MANIFEST_BYTES, &why);
        if (!text) return read_problem("manifest.json", why);
        kv::JsonParseResult parsed = kv::json_parse(*text);
        if (!parsed.ok)
            return kv::str_format("manifest.json is not valid JSON (line %d: %s)", parsed.line, parsed.message.c_str());
        // `m` refers into `parsed`, so `parsed` has to stay alive until the last step that reads
        // the manifest.
        const Json& m = parsed.value;
        if (!m.is_object()) return "manifest.json is not a JSON object";

        // The order matters. The version comes first so that no other field of an unsupported
        // format is interpreted. read_graph needs the name count from read_basics, and read_lists
        // needs the node count from read_graph. register_texts comes last because it changes
        // process-wide state: a bundle refused earlier leaves the texts of the previous load in
        // place.
        std::string problem = read_version(m);
        if (problem.empty()) problem = read_basics(m);
        if (problem.empty()) problem = read_graph();
        if (problem.empty()) problem = read_lists(m);
        if (problem.empty()) problem = read_chunks(m);
        if (problem.empty()) problem = register_texts();
        if (!problem.empty()) return problem;

        // Looked up only after register_texts, so the key may also name a text that this bundle
        // has just registered.
        const std::string& key = d_.display_name_key_;
        d_.display_name = !key.empty() && Strings::has_key(key) ? Strings::t(key) : d_.district_id;
        return "";
    }

private:
    // "graph.bin is missing", "graph.bin is not a regular file", ...
    static std::string read_problem(const char* file, const std::string& why) {
        // The comparison relies on the exact wording of the reason from kv::read_file; load_chunk
        // matches the same words. A change of that wording has to be followed in both places.
        if (why == "does not exist") return std::string(file) + " is missing";
        return std::string(file) + " " + why;
    }

    std::string read_version(const Json& m) {
        const Json* v = kv::json_member(m, "format_version");
        if (!v || !v->is_number()) return "manifest.json has no format_version";
        // The fraction is dropped before comparing, so 1.0 and 1.5 both read as version 1, while 2
        // is refused. The message shows the value as it was written in the manifest.
        if (std::trunc(kv::json_number(*v)) != DistrictData::FORMAT_VERSION)
            return kv::str_format("unsupported format_version %s (this build reads version %d)",
                                  kv::json_dump(*v).c_str(), DistrictData::FORMAT_VERSION);
        return "";
    }

    std::string read_basics(const Json& m) {
        // text_of converts any value, so an id given as a number is accepted as its text.
        d_.district_id = text_of(m, "district_id");
        if (d_.district_id.empty()) return "manifest.json has no district_id";
        d_.display_name_key_ = text_of(m, "display_name_key");

        const Json* size = kv::json_member(m, "chunk_size_m");
        // Zero has to be refused because chunk_index_of divides by this size. The negated
        // comparison also catches NaN.
        if (!size || !size->is_number() || !(kv::json_number(*size) > 0.0)) return "chunk_size_m must be positive";
        d_.chunk_size_m = kv::json_number(*size);

        const Json* origin = kv::json_object(m, "chunk_origin");
        if (!origin || !int32_member(kv::json_member(*origin, "ix0"), d_.origin_.col) ||
            !int32_member(kv::json_member(*origin, "iz0"), d_.origin_.row))
            return "chunk_origin must be {ix0, iz0}";

        // The outline is optional, but once given it must be a list. It has no minimum number of
        // points.
        if (const Json* outline = kv::json_member(m, "outline_local")) {
            if (!outline->is_array()) return "outline_local must be a list";
            if (!read_ring(*outline, d_.outline)) return coord_problem("outline_local");
        }
        const Json* names = kv::json_array(m, "names");
        if (!names) return "names must be a list";
        for (const Json& n : *names) {
            if (!n.is_string()) return "names holds an entry that is not text";
            if (n.get_ref<const std::string&>().size() > size_t(DistrictData::MAX_NAME_BYTES))
                return kv::str_format("names holds an entry longer than %d bytes", DistrictData::MAX_NAME_BYTES);
            // Position is identity here: the graph's edges and the places refer to names by index.
            // The list therefore keeps the manifest's order and its repeated texts; removing or
            // sorting entries would rename streets.
            d_.names.push_back(n.get<std::string>());
        }
        // A missing "stats" or one that is not an object is no error and is stored as "{}"; the
        // same goes for "snapshot" below.
        const Json* stats = kv::json_object(m, "stats");
        d_.stats = stats ? kv::json_dump(*stats) : "{}";
        const Json* snapshot = kv::json_object(m, "snapshot");
        d_.snapshot = snapshot ? kv::json_dump(*snapshot) : "{}";
        return "";
    }

    std::string read_graph() {
        std::string why;
        auto bytes = kv::read_file(d_.dir_ + "/graph.bin", DistrictData::MAX_GRAPH_BYTES, &why);
        if (!bytes) return read_problem("graph.bin", why);
        // Decoding goes into a local, so a graph that fails its checks leaves the bundle's own
        // arrays untouched.
        GraphArrays g;
        std::string error;
        if (!DistrictBinary::decode_graph(*bytes, int64_t(d_.names.size()), g, error)) return error;
        d_.node_positions = std::move(g.node_positions);
        // The edge arrays are parallel: index e in each of them describes the same edge. Code that
        // reorders or drops edges must do so in all of them.
        d_.edge_a = std::move(g.edge_a);
        d_.edge_b = std::move(g.edge_b);
        d_.edge_class = std::move(g.edge_class);
        d_.edge_flags = std::move(g.edge_flags);
        d_.edge_width_half = std::move(g.edge_width_half);
        d_.edge_name = std::move(g.edge_name);
        return "";
    }

    // A missing list and a value that is not a list both read as empty, which makes the lists read
    // this way optional. "names" and "chunks" are fetched directly instead, so their absence is an
    // error.
    static const Json& list_of(const Json& m, const char* key) {
        static const Json empty = Json::array();
        const Json* v = kv::json_array(m, key);
        return v ? *v : empty;
    }

    std::string read_lists(const Json& m) {
        // The set is cleared between lists, so an id must be unique within its own list only. A
        // label and a place may share one, because register_texts puts them under different
        // prefixes.
        std::set<std::string> seen;
        for (const Json& entry : list_of(m, "labels")) {
            const Json& o = as_object(entry);
            LabelRecord r{text_of(o, "id"), text_of(o, "name"), number_of(o, "x"), number_of(o, "z"),
                          text_of(o, "character")};
            // The empty test runs first, so an empty id is not inserted. The insertion doubles as
            // the duplicate check: its `second` is false when the id was already there.
            if (r.id.empty() || !seen.insert(r.id).second)
                return kv::str_format("label id '%s' is empty or repeated", r.id.c_str());
            if (r.name.size() > size_t(DistrictData::MAX_NAME_BYTES))
                return kv::str_format("label %s has a name longer than %d bytes", r.id.c_str(),
                                      DistrictData::MAX_NAME_BYTES);
            if (!coord_ok(r.x) || !coord_ok(r.z)) return coord_problem("label " + r.id);
            d_.labels.push_back(std::move(r));
        }
        seen.clear();
        const auto name_count = int64_t(d_.names.size());
        for (const Json& entry : list_of(m, "places")) {
            const Json& o = as_object(entry);
            PlaceRecord r;
            r.id = text_of(o, "id");
            if (r.id.empty() || !seen.insert(r.id).second)
                return kv::str_format("place id '%s' is empty or repeated", r.id.c_str());
            int64_t name_index = 0;
            // This has to pass before `names` is indexed below. The text copied from there had its
            // length checked in read_basics, so places need no length check of their own.
            if (!index_member(o, "name", name_count, name_index))
                return kv::str_format("place %s has a name index out of range (%lld names)", r.id.c_str(),
                                      ll(name_count));
            if (!index_member(o, "access_node", d_.node_count(), r.access_node))
                return kv::str_format("place %s has an access_node out of range (%lld nodes)", r.id.c_str(),
                                      ll(d_.node_count()));
            r.name = d_.names[size_t(name_index)];
            r.kind = text_of(o, "kind");
            r.district = text_of(o, "district");
            r.x = number_of(o, "x");
            r.z = number_of(o, "z");
            r.landmark = text_of(o, "landmark");
            if (!coord_ok(r.x) || !coord_ok(r.z)) return coord_problem("place " + r.id);
            d_.places.push_back(std::move(r));
        }
        seen.clear();
        for (const Json& entry : list_of(m, "landmarks")) {
            const Json& o = as_object(entry);
            LandmarkRecord r;
            r.id = text_of(o, "id");
            if (r.id.empty() || !seen.insert(r.id).second)
                return kv::str_format("landmark id '%s' is empty or repeated", r.id.c_str());
            r.name = text_of(o, "name");
            if (r.name.size() > size_t(DistrictData::MAX_NAME_BYTES))
                return kv::str_format("landmark %s has a name longer than %d bytes", r.id.c_str(),
                                      DistrictData::MAX_NAME_BYTES);
            r.tier = truncated(number_of(o, "tier"));
            r.model = text_of(o, "model");
            r.x = number_of(o, "x");
            r.z = number_of(o, "z");
            r.yaw_deg = number_of(o, "yaw_deg");
            r.size_x = number_of(o, "size_x");
            r.size_z = number_of(o, "size_z");
            r.height_m = number_of(o, "height_m");
            r.building = text_of(o, "building");
            if (!coord_ok(r.x) || !coord_ok(r.z)) return coord_problem("landmark " + r.id);
            d_.landmarks.push_back(std::move(r));
        }
        for (const Json& entry : list_of(m, "bottlenecks")) {
            const Json& o = as_object(entry);
            // The braces fill the record by position, so these values must follow the order of its
            // fields. Ids may be empty or repeated in this list and in the demand zones;
            // register_texts builds no key from them.
            BottleneckRecord r{text_of(o, "id"),
                               text_of(o, "name"),
                               number_of(o, "x"),
                               number_of(o, "z"),
                               number_of(o, "radius_m"),
                               number_of(o, "peak", 0.5),
                               number_of(o, "min_factor", 1.0)};
            if (!coord_ok(r.x) || !coord_ok(r.z)) return coord_problem("bottleneck " + r.id);
            d_.bottlenecks.push_back(std::move(r));
        }
        for (const Json& entry : list_of(m, "demand_zones")) {
            const Json& o = as_object(entry);
            DemandZoneRecord r{text_of(o, "id"), number_of(o, "x"), number_of(o, "z"), number_of(o, "radius_m"),
                               number_of(o, "max_multiplier", 1.0)};
            if (!coord_ok(r.x) || !coord_ok(r.z)) return coord_problem("demand zone " + r.id);
            d_.demand_zones.push_back(std::move(r));
        }
        // Flood zones are only counted for the warning; they do not make the load fail.
        if (size_t floods = list_of(m, "flood_zones").size(); floods > 0)
            kv::log_warning(
                kv::str_format("DistrictData: flood zones are not supported yet (%lld zone(s) in '%s' ignored)",
                               ll(floods), d_.district_id.c_str()));
        for (const Json& entry : list_of(m, "water")) {
            const Json& o = as_object(entry);
            WaterRecord r;
            // Without a ring, r.ring stays empty and the point count below refuses the entry.
            const Json* ring = kv::json_member(o, "ring");
            if (ring && !read_ring(*ring, r.ring)) return coord_problem("a water ring");
            if (r.ring.size() < 3) return "a water ring has fewer than 3 points";
            // Holes are optional, but one that is present must be a full ring. An entry that is
            // not a list reads as an empty ring and so fails the count of 3.
            for (const Json& h : list_of(o, "holes")) {
                GroundRing hole;
                if (!read_ring(h, hole)) return coord_problem("a water hole");
                if (hole.size() < 3) return "a water hole has fewer than 3 points";
                r.holes.push_back(std::move(hole));
            }
            d_.water.push_back(std::move(r));
        }
        // A missing spawn becomes an empty object, which then fails the node check, so a bundle
        // needs a spawn. A graph without nodes cannot pass either.
        const Json& spawn = as_object(kv::json_object(m, "spawn") ? *kv::json_object(m, "spawn") : empty_object());
        if (!index_member(spawn, "node", d_.node_count(), d_.spawn.node))
            return kv::str_format("the spawn node is out of range (%lld nodes)", ll(d_.node_count()));
        d_.spawn.x = number_of(spawn, "x");
        d_.spawn.z = number_of(spawn, "z");
        d_.spawn.yaw_deg = number_of(spawn, "yaw_deg");
        if (!coord_ok(d_.spawn.x) || !coord_ok(d_.spawn.z)) return coord_problem("the spawn");
        return "";
    }

    std::string read_chunks(const Json& m) {
        const Json* chunks = kv::json_array(m, "chunks");
        if (!chunks) return "chunks must be a list";
        for (const Json& entry : *chunks) {
            const Json& o = as_object(entry);
            ChunkKey key;
            const Json* file = kv::json_member(o, "file");
            // An entry that is not an object also ends up here, since it reads as having no
            // members.
            if (!int32_member(kv::json_member(o, "col"), key.col) ||
                !int32_member(kv::json_member(o, "row"), key.row) || !file || !file->is_string())
                return "a chunk entry needs col, row and file";
            const std::string path = file->get<std::string>();
            // Checked before file_exists, so the disk is not probed for a path that leaves the
            // bundle.
            if (!chunk_path_ok(path, d_.dir_))
                return kv::str_format("chunk file '%s' is not a relative path inside the bundle", path.c_str());
            // Uniqueness is by column and row, not by file name.
            if (d_.chunks_.count(key))
                return kv::str_format("chunk (%d, %d) is listed twice", int(key.col), int(key.row));
            // Only the file's existence is checked at load time; its size and contents are checked
            // in load_chunk.
            if (!kv::file_exists(d_.dir_ + "/" + path)) return kv::str_format("chunk file %s is missing", path.c_str());
            DistrictData::ChunkEntry e;
            e.file = path;
            // Clamping comes before the cast so that a huge number cannot overflow. 9.0e15 is
            // below 2^53 and therefore exact in a double. A negative size becomes 0, which
            // switches the size check off.
            if (const Json* bytes = kv::json_member(o, "bytes"); bytes && bytes->is_number())
                e.bytes = int64_t(std::clamp(std::trunc(kv::json_number(*bytes)), 0.0, 9.0e15));
            // The lower bound is -1 and not 0, because -1 means "not checked" while 0 is a real
            // expectation of no buildings. A value of -7 becomes -1.
            if (const Json* b = kv::json_member(o, "buildings"); b && b->is_number())
                e.buildings = int64_t(std::clamp(std::trunc(kv::json_number(*b)), -1.0, 9.0e15));
            d_.chunks_.emplace(key, std::move(e));
            // The map and the key list must hold the same keys; the list is collected in manifest
            // order and sorted once after the loop.
            d_.chunk_keys_.push_back(key);
        }
        std::sort(d_.chunk_keys_.begin(), d_.chunk_keys_.end());
        return "";
    }

    std::string register_texts();

    DistrictData& d_;
};

// ---------------------------------------------------------------------------------------
// 3. Text registration
// ---------------------------------------------------------------------------------------

std::string DistrictLoader::register_texts() {
    std::vector<std::string>& keys = registered_keys();
    // The keys of the previous load go first. Otherwise a second bundle would collide with it, as
    // "street.n0" exists for any bundle that has a name. As a result only the latest successful
    // load has its texts registered; older bundles still hold their own names.
    Strings::unregister_keys(keys);
    keys.clear();

    std::vector<std::pair<const char*, Strings::Entries>> tables(4);
    tables[0].first = "place";
    for (const PlaceRecord& p : d_.places)
        tables[0].second.emplace_back(p.id, p.name);
    tables[1].first = "street";
    // The suffix is the index into names, so the third name gets the key "street.n2".
    for (size_t i = 0; i < d_.names.size(); ++i)
        tables[1].second.emplace_back(kv::str_format("n%zu", i), d_.names[i]);
    tables[2].first = "district.label";
    for (const LabelRecord& l : d_.labels)
        tables[2].second.emplace_back(l.id, l.name);
    tables[3].first = "landmark";
    for (const LandmarkRecord& l : d_.landmarks)
        tables[3].second.emplace_back(l.id, l.name);

    for (const auto& [prefix, entries] : tables) {
        // Registration is all or nothing across the four tables. If the third one fails, the keys
        // of the first two are already in the list and are taken back here.
        if (!Strings::register_table(prefix, entries)) {
            Strings::unregister_keys(keys);
            keys.clear();
            return kv::str_format("the %s.* strings could not be registered (duplicate key, see the error above)",
                                  prefix);
        }
        // Keys are noted only after their table was accepted, so the list names just what the next
        // load has to remove. Prefix "place" and id "p7" give "place.p7".
        for (const auto& [suffix, text] : entries)
            keys.push_back(std::string(prefix) + "." + suffix);
    }
    return "";
}

std::vector<std::string> DistrictData::registered_text_keys() { return registered_keys(); }

// ---------------------------------------------------------------------------------------
// 4. DistrictData
// ---------------------------------------------------------------------------------------

std::shared_ptr<const DistrictData> DistrictData::load_from(const std::string& dir, std::string* problem_out) {
    // Created as mutable for the loader to fill; the return type then makes it const for callers.
    auto data = std::make_shared<DistrictData>();
    std::string problem;
    try {
        problem = DistrictLoader(*data).run(dir);
    } catch (const std::exception& e) { // out of memory on a huge file, or a JSON type slip
        problem = e.what();
    }
    if (!problem.empty()) {
        kv::log_error(kv::str_format("DistrictData: cannot load '%s': %s", dir.c_str(), problem.c_str()));
        // Written only on failure; after a successful load the caller's string still has its old
        // content.
        if (problem_out) *problem_out = problem;
        return nullptr;
    }
    return data;
}

double DistrictData::edge_width_m(int64_t e) const {
    if (e < 0 || e >= int64_t(edge_width_half.size())) return 0.0;
    // A width byte of 7 gives 3.5 m; the largest, 255, gives 127.5 m.
    return edge_width_half[size_t(e)] * 0.5;
}

std::string DistrictData::label_text(const DistrictData* data, const std::string& district_id) {
    if (district_id.empty()) return "";
    const std::string key = "district.label." + district_id;
    // The text table wins over the bundle's record. The record still answers when the key is gone,
    // for instance after another bundle's load has replaced the registered labels.
    if (Strings::has_key(key)) return Strings::t(key);
    if (data != nullptr)
        for (const LabelRecord& l : data->labels)
            if (l.id == district_id) return l.name;
    return "";
}

std::string DistrictData::edge_name_text(int64_t e) const {
    if (e < 0 || e >= int64_t(edge_name.size())) return "";
    int32_t i = edge_name[size_t(e)];
    // Covers -1, which means no name, as well as an index past the end of names.
    if (i < 0 || size_t(i) >= names.size()) return "";
    return names[size_t(i)];
}

ChunkKey DistrictData::chunk_index_of(double x, double z) const {
    auto index = [this](double v, int32_t origin) {
        // floor, not truncation, keeps points on either side of zero in different chunks. With 400
        // m chunks, x = -1 gives -1 and x = 850 gives 2; an origin of -3 turns these into 2 and 5.
        // A point exactly on a border belongs to the higher chunk.
        double c = std::floor(v / chunk_size_m) - double(origin);
        if (!(c >= -2147483648.0)) return INT32_MIN; // also NaN
        if (c > 2147483647.0) return INT32_MAX;
        return int32_t(c);
    };
    // The result may name a chunk the bundle does not list; has_chunk tells.
    return ChunkKey{index(x, origin_.col), index(z, origin_.row)};
}

// True means that the manifest lists the chunk, not that its file will pass the checks in
// load_chunk.
bool DistrictData::has_chunk(int32_t col, int32_t row) const { return chunks_.count(ChunkKey{col, row}) > 0; }

ChunkRecord DistrictData::load_chunk(int32_t col, int32_t row) const {
    auto it = chunks_.find(ChunkKey{col, row});
    if (it == chunks_.end()) return ChunkRecord();
    const ChunkEntry& entry = it->second;
    std::string why;
    // The file was there when the bundle was loaded but may have changed since, so each call has
    // to cope with a failed read.
    std::optional<std::string> read = kv::read_file(dir_ + "/" + entry.file, MAX_CHUNK_BYTES, &why);
    // A file that is gone reads as 0 bytes (truncated); one that may not be read says why.
    std::string bytes = read.value_or(std::string());
    // Filled by position in the order of the ChunkLimits fields. The landmark and edge counts let
    // the decoder check the chunk against this bundle.
    ChunkLimits limits{entry.bytes, entry.buildings, int64_t(landmarks.size()), edge_count()};
    ChunkRecord rec;
    std::string error;
    // With an error already set, the condition below stops before decode_chunk, so the reason for
    // the failed read is what gets logged. A missing file skips this and is left to the decoder as
    // zero bytes.
    if (!read && why != "does not exist") error = "the file " + why;
    if (!error.empty() || !DistrictBinary::decode_chunk(bytes, limits, rec, error)) {
        kv::log_error(kv::str_format("DistrictData: chunk (%d, %d) of '%s' is invalid: %s", int(col), int(row),
                                     district_id.c_str(), error.c_str()));
        return ChunkRecord();
    }
    return rec;
}

} // namespace korvane
