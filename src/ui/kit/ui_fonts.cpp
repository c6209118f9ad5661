#include "src/ui/kit/ui_fonts.h"

#include <algorithm>
#include <map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/font.h"
#include "engine/ui/theme.h"

namespace korvane {

namespace {

struct State {
    std::map<int, std::shared_ptr<kv::Font>> fonts; // by file; a failed file holds the fallback
    bool warned = false;
};

State& state() {
    static State s;
    return s;
}

std::shared_ptr<kv::Font> load_file(int file) {
    State& s = state();
    auto it = s.fonts.find(file);
    if (it != s.fonts.end()) return it->second;
    const std::string path = kv::resource_path(UiFonts::FILES[size_t(file)]);
    std::shared_ptr<kv::Font> font;
    if (kv::file_exists(path)) {
        kv::LogCapture quiet; // a bad file is reported below, once, in our own words
        font = kv::Font::load(path);
    }
    if (!font) {
        if (!s.warned) {
            s.warned = true;
            kv::log_warning(
                kv::str_format("UiFonts: %s cannot be loaded, the engine fallback font is used", path.c_str()));
        }
        font = kv::Theme::engine_default_font();
    }
    s.fonts[file] = font;
    return font;
}

} // namespace

UiFonts::File UiFonts::file_of_role(std::string_view role) {
    if (role == "value") return COND_SEMIBOLD;
    if (role == "title") return SANS_SEMIBOLD;
    if (role == "label") return COND_MEDIUM;
    return SANS_REGULAR; // body, caption and any other role
}

std::shared_ptr<kv::Font> UiFonts::for_role(std::string_view role) { return load_file(file_of_role(role)); }

std::string UiFonts::covers(std::string_view text) {
    std::u32string missing;
    std::array<std::shared_ptr<kv::Font>, 4> files;
    for (int i = 0; i < 4; ++i)
        files[size_t(i)] = load_file(i);
    for (char32_t c : kv::utf8_decode(text)) {
        if (c <= 32 || (c >= 127 && c <= 159) || c == 0x00A0 || c == 0x202F || c == 0x2009 || c == 0x200B) continue;
        if (missing.find(c) != std::u32string::npos) continue;
        bool any = std::any_of(files.begin(), files.end(), [c](const auto& f) { return f && f->covers(c); });
        if (!any) missing.push_back(c);
    }
    return kv::utf8_encode(missing);
}

void UiFonts::reset() { state() = State(); }

} // namespace korvane
