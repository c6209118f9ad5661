/*
 * Reads a tariff from JSON on top of the default values. load_or_defaults calls load, which reads
 * the file and hands its text to parse, where a Reader checks the fields one by one. Failure has
 * two levels: an unreadable file, broken JSON or a document that is not an object yields no
 * config, while a bad field is logged and keeps its default as the others still load.
 */
#include "src/core/tariff_config.h"

#include <cmath>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace korvane {

namespace {

using json = kv::Json;

// Money amounts above this are refused: they would overflow the ledger's sums long
// before a player could earn them.
constexpr double MAX_AMOUNT = 1e9;

// Checks and copies single fields. Each method writes its output only after every check has
// passed, which is why parse can ignore the returned flags. source is a view used in messages, so
// the name it refers to must outlive the Reader.
struct Reader {
    std::string_view source;

    void refuse(const std::string& key, const char* why) const {
        // A string_view need not end in a null character, so its length is passed along with %.*s.
        kv::log_error(kv::str_format("TariffConfig: %.*s: \"%s\" %s, keeping the default", int(source.size()),
                                     source.data(), key.c_str(), why));
    }

    // The number at `key` into `v` (left empty when the key is absent); false when the
    // value is there but not a number.
    bool number(const json& doc, const char* key, std::optional<double>& v) const {
        auto it = doc.find(key);
        if (it == doc.end()) return true;
        if (!it->is_number()) {
            refuse(key, "is not a number");
            return false;
        }
        v = it->get<double>();
        return true;
    }

    // A finite number within [lo, hi].
    bool real(const json& doc, const char* key, double& out, double lo, double hi) const {
        std::optional<double> found;
        if (!number(doc, key, found)) return false;
        // An absent field counts as success and leaves the default in place.
        if (!found) return true;
        double v = *found;
        // NaN compares false with both bounds and would slip through them, so finiteness is tested
        // separately.
        if (!std::isfinite(v) || v < lo || v > hi) {
            refuse(key, kv::str_format("must lie within %g..%g", lo, hi).c_str());
            return false;
        }
        out = v;
        return true;
    }

    // A whole number within [lo, hi].
    bool whole(const json& doc, const char* key, int64_t& out, int64_t lo, int64_t hi) const {
        std::optional<double> found;
        if (!number(doc, key, found)) return false;
        if (!found) return true;
        // Whole numbers also arrive as doubles, which are exact far beyond the 1e9 limit used
        // here.
        double v = *found;
        // 500.0 passes and 500.5 does not. Infinity equals its own floor, so it needs the finite
        // test.
        if (!std::isfinite(v) || v != std::floor(v)) {
            refuse(key, "is not a whole number");
            return false;
        }
        // The range is checked before the cast because converting a double that does not fit
        // int64_t is undefined behaviour.
        if (v < double(lo) || v > double(hi)) {
            refuse(key, kv::str_format("must lie within %lld..%lld", (long long)lo, (long long)hi).c_str());
            return false;
        }
        out = int64_t(v);
        return true;
    }

    void tips(const json& doc, std::map<int64_t, double>& out) const {
        auto it = doc.find("tip_rates");
        if (it == doc.end()) return;
        if (!it->is_object()) {
            refuse("tip_rates", "is not an object of stars to rates");
            return;
        }
        // The rates replace the default ones together or not at all: one bad entry keeps
        // the whole default table, as its message says.
        std::map<int64_t, double> rates;
        for (const auto& [key, value] : it->items()) {
            // Exactly one digit 1..5: "+5", "05" or " 5" would silently stand for another key.
            if (key.size() != 1 || key[0] < '1' || key[0] > '5') {
                refuse("tip_rates." + key, "is not a star count 1..5");
                return;
            }
            if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0 ||
                value.get<double>() > 1.0) {
                refuse("tip_rates." + key, "must be a share within 0..1");
                return;
            }
            rates[key[0] - '0'] = value.get<double>();
        }
        // The table is replaced, not merged: a file giving only "5" leaves no entry for stars 1 to
        // 4.
        out = rates;
    }
};

// Used only to warn about unknown fields. A new tariff field needs a name here as well as a read
// in parse, or it would load and still be reported as ignored.
const char* KNOWN_KEYS[] = {"base_fcfa",        "base_distance_m", "base_time_s",         "per_m_fcfa",
                            "per_s_fcfa",       "approach_free_m", "approach_per_m_fcfa", "demand_cap",
                            "round_up_to_fcfa", "free_wait_s",     "wait_per_s_fcfa",     "cancel_fee_fcfa",
                            "damage_fee_fcfa",  "tip_rates"};

} // namespace

std::optional<TariffConfig> TariffConfig::parse(std::string_view text, std::string_view source) {
    kv::JsonParseResult parsed = kv::json_parse(text);
    if (!parsed.ok) {
        kv::log_error(kv::str_format("TariffConfig: %.*s is not valid JSON (%s)", int(source.size()), source.data(),
                                     parsed.error_text().c_str()));
        return std::nullopt;
    }
    const json& doc = parsed.value;
    if (!doc.is_object()) {
        kv::log_error(kv::str_format("TariffConfig: %.*s is not a JSON object", int(source.size()), source.data()));
        return std::nullopt;
    }
    // An unknown field does not stop loading. The warning makes a misspelt name visible, since the
    // field it was meant for quietly keeps its default.
    for (const auto& [key, value] : doc.items()) {
        bool known = false;
        for (const char* k : KNOWN_KEYS)
            known = known || key == k;
        if (!known)
            kv::log_warning(kv::str_format("TariffConfig: %.*s: unknown field \"%s\" ignored", int(source.size()),
                                           source.data(), key.c_str()));
    }

    // Starts from the defaults, so whatever the reads below skip or refuse already has a value.
    TariffConfig cfg;
    Reader r{source};
    // 1e9 is exact both as a double and as an integer, so the two kinds of field share the same
    // upper limit.
    const auto big = int64_t(MAX_AMOUNT);
    r.whole(doc, "base_fcfa", cfg.base_fcfa, 0, big);
    r.real(doc, "base_distance_m", cfg.base_distance_m, 0.0, MAX_AMOUNT);
    r.real(doc, "base_time_s", cfg.base_time_s, 0.0, MAX_AMOUNT);
    r.real(doc, "per_m_fcfa", cfg.per_m_fcfa, 0.0, MAX_AMOUNT);
    r.real(doc, "per_s_fcfa", cfg.per_s_fcfa, 0.0, MAX_AMOUNT);
    r.real(doc, "approach_free_m", cfg.approach_free_m, 0.0, MAX_AMOUNT);
    r.real(doc, "approach_per_m_fcfa", cfg.approach_per_m_fcfa, 0.0, MAX_AMOUNT);
    r.real(doc, "demand_cap", cfg.demand_cap, 0.0, 100.0);
    // A step of 0 would price every fare and fee at nothing.
    r.whole(doc, "round_up_to_fcfa", cfg.round_up_to_fcfa, 1, big);
    r.real(doc, "free_wait_s", cfg.free_wait_s, 0.0, MAX_AMOUNT);
    r.real(doc, "wait_per_s_fcfa", cfg.wait_per_s_fcfa, 0.0, MAX_AMOUNT);
    r.whole(doc, "cancel_fee_fcfa", cfg.cancel_fee_fcfa, 0, big);
    r.whole(doc, "damage_fee_fcfa", cfg.damage_fee_fcfa, 0, big);
    r.tips(doc, cfg.tip_rates);
    return cfg;
}

std::optional<TariffConfig> TariffConfig::load(const std::string& path) {
    std::string why;
    // MAX_RECORD_BYTES bounds how much is read, and why receives the reason that completes the
    // message below.
    std::optional<std::string> text = kv::read_file(kv::resource_path(path), MAX_RECORD_BYTES, &why);
    if (!text) {
        kv::log_error(kv::str_format("TariffConfig: cannot read %s: it %s", path.c_str(), why.c_str()));
        return std::nullopt;
    }
    // The path as given, not the resolved one, names the file in parse's messages.
    return parse(*text, path);
}

TariffConfig TariffConfig::load_or_defaults(const std::string& path) {
    if (auto cfg = load(path)) return *cfg;
    // load has already logged the cause; this line adds that the session goes on with default
    // prices.
    kv::log_warning(kv::str_format("GameState: could not load %s, using TariffConfig defaults", path.c_str()));
    return TariffConfig{};
}

} // namespace korvane
