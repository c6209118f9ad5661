#include "src/core/brand_config.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/format.h"
#include "engine/core/hex_color.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace korvane {

namespace {

// Reads a brand record from JSON into a BrandConfig that starts out with its defaults. load and
// load_game_record both go through load_as, which differs only in the name shown in warnings. It
// matches each field by name, here for colours and in the loop for texts, and resolves the logo
// last, against the record's folder. A wrong type or a bad colour rejects the whole record, while
// unknown fields, overlong texts and unusable logos only cause a warning.
BrandColor* color_field(BrandConfig& brand, std::string_view name) {
    if (name == "color_primary") return &brand.color_primary;
    if (name == "color_secondary") return &brand.color_secondary;
    if (name == "color_accent") return &brand.color_accent;
    if (name == "color_dark") return &brand.color_dark;
    if (name == "color_light") return &brand.color_light;
    return nullptr;
}

// At most `most` bytes of `text`, never ending inside a UTF-8 sequence.
std::string cut_utf8(const std::string& text, size_t most) {
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). If a two-byte
    // character starts at byte 255 and the limit is 256, the cut moves to 255 and drops it whole.
    // Text that fits is returned unchanged.
    size_t end = std::min(most, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The logo path made absolute, or "" (with a warning naming the record as `shown`) when it
// may not be used.
std::string resolve_logo(const std::string& logo, const std::string& record_path, const std::string& shown) {
    // No logo is a normal case and gives no warning.
    if (logo.empty()) {
        return "";
    }
    const std::string parent = kv::path_parent(record_path);
    // A record given as a bare file name has no parent, so the current folder stands in for it.
    const std::string folder = parent.empty() ? std::string(".") : parent;
    const std::filesystem::path as_given(logo);
    const std::string candidate = kv::path_join(folder, logo);
    // Tested before existence, so a path outside the folder gets this warning whether or not a
    // file is there.
    if (as_given.is_absolute() || !kv::path_is_inside(candidate, folder)) {
        kv::log_warning(kv::str_format("BrandConfig: %s: the logo '%s' is outside the record's folder (no logo)",
                                       shown.c_str(), logo.c_str()));
        return "";
    }
    if (!kv::file_exists(candidate)) {
        kv::log_warning(
            kv::str_format("BrandConfig: %s: the logo '%s' does not exist (no logo)", shown.c_str(), logo.c_str()));
        return "";
    }
    // With ec the filesystem calls report an error instead of throwing, so a path that cannot be
    // resolved costs only the logo.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(candidate, ec), ec);
    if (ec) {
        kv::log_warning(
            kv::str_format("BrandConfig: %s: the logo '%s' cannot be resolved (no logo)", shown.c_str(), logo.c_str()));
        return "";
    }
    return resolved.string();
}

} // namespace

std::optional<BrandColor> BrandColor::parse(std::string_view text) {
    const std::optional<kv::HexColor> c = kv::HexColor::parse(text);
    if (!c || c->has_alpha) return std::nullopt; // a brand colour is opaque: #RRGGBB
    return BrandColor{c->r, c->g, c->b};
}

// Two digits per channel with a leading zero, so 15, 118, 110 gives #0F766E and parse can read the
// result back.
std::string BrandColor::hex() const { return kv::str_format("#%02X%02X%02X", r, g, b); }

// The float divisor matters, as integer division would give 0 for every channel below 255.
// Example: 165 becomes about 0.647.
glm::vec3 BrandColor::to_vec3() const { return glm::vec3(r / 255.0f, g / 255.0f, b / 255.0f); }

std::optional<BrandConfig> BrandConfig::load(const std::string& path, std::string* error) {
    return load_as(path, path, error);
}

std::optional<BrandConfig> BrandConfig::load_as(const std::string& path, const std::string& shown, std::string* error) {
    // Common exit for a rejected record: logs the reason under the shown name and hands it to the
    // caller. On success error is left untouched.
    auto fail = [&](const std::string& reason) -> std::optional<BrandConfig> {
        kv::log_warning(kv::str_format("BrandConfig: %s: %s", shown.c_str(), reason.c_str()));
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };

    std::string why;
    // The size cap applies while reading, before the parser sees the data.
    const std::optional<std::string> bytes = kv::read_file(path, MAX_RECORD_BYTES, &why);
    if (!bytes) {
        return fail("the file " + why);
    }
    const kv::JsonParseResult parsed = kv::json_parse(*bytes);
    if (!parsed.ok) {
        return fail(parsed.error_text());
    }
    const kv::Json& root = parsed.value;
    if (!root.is_object()) {
        return fail("the record is not a JSON object");
    }

    // Filled field by field but returned only at the end, so a failure midway never hands out a
    // half-read record.
    BrandConfig brand;
    std::string logo;
    for (const auto& [name, value] : root.items()) {
        if (BrandColor* color = color_field(brand, name)) {
            // The type is tested first, so the text is only taken from a JSON string; a number or
            // null ends up in the same error as a malformed colour.
            const std::optional<BrandColor> parsed_color =
                value.is_string() ? BrandColor::parse(value.get<std::string>()) : std::nullopt;
            if (!parsed_color) {
                return fail(kv::str_format("'%s' must be a colour written #RRGGBB, not %s", name.c_str(),
                                           kv::json_dump(value).c_str()));
            }
            *color = *parsed_color;
        } else if (name == "brand_name" || name == "tagline" || name == "logo") {
            if (!value.is_string()) {
                return fail(kv::str_format("'%s' must be a text, not %s", name.c_str(), kv::json_dump(value).c_str()));
            }
            std::string text = value.get<std::string>();
            // Shown on billboards and in the interface: a name of megabytes would cost
            // gigabytes there. A logo path is refused whole rather than cut.
            if (name == "logo" && text.size() > MAX_LOGO_PATH_BYTES) {
                kv::log_warning(kv::str_format("BrandConfig: %s: the logo path is longer than %zu bytes (no logo)",
                                               shown.c_str(), MAX_LOGO_PATH_BYTES));
                // The logo stays empty, so resolve_logo later returns without a second warning.
                continue;
            }
            // Exactly MAX_TEXT_BYTES still passes uncut.
            if (name != "logo" && text.size() > MAX_TEXT_BYTES) {
                text = cut_utf8(text, MAX_TEXT_BYTES);
                kv::log_warning(kv::str_format("BrandConfig: %s: '%s' is longer than %zu bytes, cut to its first %zu",
                                               shown.c_str(), name.c_str(), MAX_TEXT_BYTES, text.size()));
            }
            if (name == "brand_name") {
                brand.brand_name = std::move(text);
            } else if (name == "tagline") {
                brand.tagline = std::move(text);
            } else {
                // Kept as written until all fields are read, so a record that is rejected never
                // has its logo looked up.
                logo = std::move(text);
            }
        } else {
            // An unknown field does not reject the record, so extra or misspelt names leave the
            // defaults in place.
            kv::log_warning(kv::str_format("BrandConfig: %s: unknown field '%s' ignored", shown.c_str(), name.c_str()));
        }
    }
    brand.logo = resolve_logo(logo, path, shown);
    return brand;
}

BrandConfig BrandConfig::load_or_defaults(const std::string& path) {
    if (std::optional<BrandConfig> brand = load(path)) {
        return *brand;
    }
    // Follows the warning load has already logged with the actual reason, so a failure leaves two
    // lines in the log.
    kv::log_warning(kv::str_format("GameState: could not load %s, using BrandConfig defaults", path.c_str()));
    return BrandConfig{};
}

std::string BrandConfig::game_record_path() { return kv::resource_path(RESOURCE_PATH); }

BrandConfig BrandConfig::load_game_record() {
    // Every warning names the record as the game knows it, not where this machine keeps it.
    if (std::optional<BrandConfig> brand = load_as(game_record_path(), RESOURCE_PATH, nullptr)) {
        return *brand;
    }
    kv::log_warning(kv::str_format("GameState: could not load %s, using BrandConfig defaults", RESOURCE_PATH));
    return BrandConfig{};
}

std::string BrandConfig::settings_file_name() { return kv::ascii_lower(DEFAULT_NAME) + "_settings.cfg"; }

} // namespace korvane
