#include "src/district/street_spots.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/format.h"
#include "engine/core/utf8.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"

namespace korvane {

namespace {

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A letter of any alphabet. Outside ASCII, everything counts as a letter except the
// blocks of marks, punctuation, symbols, digits and private or special use.
bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range NOT_LETTERS[] = {
        {0x02B0, 0x036F},                                        // modifier letters and combining marks
        {0x0660, 0x0669},    {0x06F0, 0x06F9}, {0x0966, 0x096F}, // other scripts' digits
        {0x2000, 0x2BFF}, // punctuation, sub/superscripts, currency, letterlike, arrows, maths, shapes
        {0x2E00, 0x2E7F},    {0x3000, 0x303F},                   // supplemental and CJK punctuation
        {0xD800, 0xF8FF},                                        // surrogates and private use
        {0xFE00, 0xFE6F},                                        // variation selectors, small forms
        {0xFF00, 0xFF20},    {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, // full-width punctuation and digits
        {0xFFF0, 0xFFFF},                                        // specials, the replacement character
        {0x1F000, 0x1FFFF},                                      // emoji and pictographs
        {0xE0000, 0x10FFFF},
    };
    for (const Range& r : NOT_LETTERS)
        if (c >= r.lo && c <= r.hi) return false;
    return true;
}

// The generic-name patterns, matched by hand over the folded text (white space already one
// ' ', '°' the byte 1). Each pattern has a few fixed alternatives, tried in turn, and a tail
// scanned once: a long name costs linear time and no recursion, where a backtracking
// engine recurses once per character and turns cubic on runs of white space.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_digit_or_dot(char c) { return is_digit(c) || c == '.'; }
bool is_digit_dot_or_space(char c) { return is_digit_or_dot(c) || c == ' '; }

size_t skip_spaces(std::string_view s, size_t i) {
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i;
}

bool has_at(std::string_view s, size_t i, std::string_view word) {
    return i <= s.size() && s.substr(i).starts_with(word);
}

// One or more characters from `i` to the end, each passing `ok`.
bool tail_is(std::string_view s, size_t i, bool (*ok)(char)) {
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!ok(s[k])) return false;
    return true;
}

// (rue|route|avenue|boulevard|impasse|chemin|voie)? \s* (n°|no|no.|numero)? \s* [0-9. ]+
bool numbered_street(std::string_view s) {
    static constexpr std::string_view WORDS[] = {"",          "rue",     "route",  "avenue",
                                                 "boulevard", "impasse", "chemin", "voie"};
    static constexpr std::string_view NUMBER_WORDS[] = {"n\x01", "no", "no.", "numero"};
    for (std::string_view word : WORDS) {
        if (!has_at(s, 0, word)) continue;
        // Without a number word, the white space after the street word is part of the tail.
        if (tail_is(s, word.size(), is_digit_dot_or_space)) return true;
        const size_t at = skip_spaces(s, word.size());
        for (std::string_view number : NUMBER_WORDS)
            if (has_at(s, at, number) && tail_is(s, at + number.size(), is_digit_dot_or_space)) return true;
    }
    return false;
}

// (couloir|piste) (\s* [0-9.]+)?
bool track(std::string_view s) {
    for (std::string_view word : {std::string_view("couloir"), std::string_view("piste")}) {
        if (!has_at(s, 0, word)) continue;
        if (s.size() == word.size() || tail_is(s, skip_spaces(s, word.size()), is_digit_or_dot)) return true;
    }
    return false;
}

// [0-9]+ \s* (e|eme|ere|er)? \s* entr.e
bool entrance(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_digit(s[i]))
        ++i;
    if (i == 0) return false;
    const size_t at = skip_spaces(s, i);
    for (std::string_view ending : {"", "e", "eme", "ere", "er"}) {
        if (!has_at(s, at, ending)) continue;
        const size_t rest = skip_spaces(s, at + ending.size());
        if (s.size() - rest == 6 && has_at(s, rest, "entr") && s[rest + 5] == 'e') return true;
    }
    return false;
}

double ground_distance(const glm::vec3& a, const glm::vec3& b) {
    double dx = double(a.x) - double(b.x), dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dz * dz);
}

double distance_3d(const glm::vec3& a, const glm::vec3& b) {
    glm::dvec3 d = glm::dvec3(a) - glm::dvec3(b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

int64_t cell_key(int64_t cx, int64_t cz) { return (cx + (int64_t(1) << 31)) << 32 | (cz + (int64_t(1) << 31)); }

int64_t place_cell(double v) {
    double c = std::floor(v / StreetSpots::NEAR_PLACE_M);
    return int64_t(std::clamp(c, -1e9, 1e9));
}

using Network = std::unordered_map<int32_t, std::vector<std::pair<int32_t, double>>>;

} // namespace

bool StreetSpots::is_generic_name(std::string_view street_name) {
    std::u32string folded = kv::fold_for_match(street_name);
    size_t b = 0, e = folded.size();
    while (b < e && is_space(folded[b]))
        ++b;
    while (e > b && is_space(folded[e - 1]))
        --e;
    if (b == e) return true;
    bool any_letter = false;
    // The patterns only spell ASCII letters, digits, '.', white space and '°': every other
    // code point becomes one placeholder byte, so "any one character" still matches it.
    std::string plain;
    plain.reserve(e - b);
    for (size_t i = b; i < e; ++i) {
        const char32_t c = folded[i];
        if (is_letter(c)) any_letter = true;
        if (is_space(c))
            plain.push_back(' ');
        else if (c == 0xB0)
            plain.push_back('\x01');
        else if (c < 0x80 && c >= 0x20)
            plain.push_back(char(c));
        else
            plain.push_back('\x02');
    }
    if (!any_letter) return true;
    return numbered_street(plain) || track(plain) || entrance(plain);
}

std::vector<PlaceRecord> StreetSpots::derive(const DistrictGraph* graph, const DistrictData* data) {
    std::vector<PlaceRecord> out;
    if (!graph) return out;
    if (!data) data = graph->district.get();
    if (!data) return out;

    // 1. Access nodes of the places, in 25 m cells.
    std::unordered_map<int64_t, std::vector<glm::vec3>> place_cells;
    for (const PlaceRecord& place : data->places) {
        if (!graph->has_node(place.access_node)) continue;
        const glm::vec3& p = graph->positions[size_t(place.access_node)];
        place_cells[cell_key(place_cell(p.x), place_cell(p.z))].push_back(p);
    }
    auto near_place = [&](const glm::vec3& p) {
        const int64_t cx = place_cell(p.x), cz = place_cell(p.z);
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dz = -1; dz <= 1; ++dz) {
                auto it = place_cells.find(cell_key(cx + dx, cz + dz));
                if (it == place_cells.end()) continue;
                for (const glm::vec3& q : it->second)
                    if (ground_distance(p, q) < NEAR_PLACE_M) return true;
            }
        }
        return false;
    };

    // 2. One network per street name (every edge, repeated pairs too).
    std::map<std::string, Network> streets;        // ordered by code point
    std::unordered_map<int32_t, bool> proper_name; // by name index
    const int64_t edges = data->edge_count();
    for (int64_t j = 0; j < edges; ++j) {
        const int32_t name = data->edge_name[size_t(j)];
        if (name < 0 || size_t(name) >= data->names.size()) continue;
        if (data->edge_class[size_t(j)] == CLASS_SERVICE) continue;
        if (data->edge_flags[size_t(j)] & (FLAG_BRIDGE | FLAG_ROUNDABOUT)) continue;
        auto known = proper_name.find(name);
        if (known == proper_name.end())
            known = proper_name.emplace(name, !is_generic_name(data->names[size_t(name)])).first;
        if (!known->second) continue;
        const int32_t a = data->edge_a[size_t(j)], b = data->edge_b[size_t(j)];
        if (!graph->has_node(a) || !graph->has_node(b)) continue;
        const double len = distance_3d(graph->positions[size_t(a)], graph->positions[size_t(b)]);
        Network& net = streets[data->names[size_t(name)]];
        net[a].emplace_back(b, len);
        net[b].emplace_back(a, len);
    }

    // 3. Spots street by street; a node belongs to the first street that takes it.
    std::unordered_set<int32_t> taken;
    for (const auto& [street, net] : streets) {
        std::vector<int32_t> nodes;
        nodes.reserve(net.size());
        for (const auto& entry : net)
            nodes.push_back(entry.first);
        std::sort(nodes.begin(), nodes.end());
        std::unordered_set<int32_t> blocked;
        for (int32_t node : nodes) {
            if (blocked.count(node) || taken.count(node)) continue;
            const glm::vec3& p = graph->positions[size_t(node)];
            if (near_place(p)) continue;
            taken.insert(node);

            PlaceRecord spot;
            spot.id = kv::str_format("s_%d", int(node));
            spot.name = street;
            spot.kind = KIND;
            const LabelRecord* nearest = nullptr;
            double nearest_d2 = 0.0;
            for (const LabelRecord& label : data->labels) {
                const double dx = label.x - double(p.x), dz = label.z - double(p.z);
                const double d2 = dx * dx + dz * dz;
                if (!nearest || d2 < nearest_d2) {
                    nearest = &label;
                    nearest_d2 = d2;
                }
            }
            if (nearest) spot.district = nearest->id;
            spot.x = p.x;
            spot.z = p.z;
            spot.access_node = node;
            out.push_back(std::move(spot));

            // Everything closer than SPACING_M along this street is blocked for it.
            using Item = std::pair<double, int32_t>;
            std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
            std::unordered_map<int32_t, double> best{{node, 0.0}};
            heap.push({0.0, node});
            while (!heap.empty()) {
                auto [d, u] = heap.top();
                heap.pop();
                if (d > best[u]) continue;
                blocked.insert(u);
                auto adj = net.find(u);
                if (adj == net.end()) continue;
                for (const auto& [v, len] : adj->second) {
                    const double c = d + len;
                    if (c >= SPACING_M) continue;
                    auto it = best.find(v);
                    if (it != best.end() && it->second <= c) continue;
                    best[v] = c;
                    heap.push({c, v});
                }
            }
        }
    }

    // 4. By access node (ids follow the node, so this is also id order per node).
    std::stable_sort(out.begin(), out.end(),
                     [](const PlaceRecord& a, const PlaceRecord& b) { return a.access_node < b.access_node; });
    return out;
}

} // namespace korvane
