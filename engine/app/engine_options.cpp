/*
 * Turns command-line arguments into an EngineOptions value in a single pass. Recognised switches
 * set fields, malformed ones add a warning and leave the field alone, and other arguments are
 * collected in order. When a switch is repeated, its last valid value wins.
 */
#include "engine/app/engine_options.h"

#include <climits>
#include <optional>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

namespace {

// A whole number from 1 to `most`.
std::optional<int> positive_int(std::string_view text, int most = INT_MAX) {
    std::optional<int64_t> v = parse_int(text);
    // The range is checked in 64 bits before narrowing, so a value too large for int is refused
    // instead of wrapping.
    if (!v || *v < 1 || *v > most) return std::nullopt;
    return int(*v);
}

} // namespace

EngineOptions EngineOptions::from_command_line(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        if (argv && argv[i]) args.emplace_back(argv[i]);
    return parse(args);
}

EngineOptions EngineOptions::parse(const std::vector<std::string>& args) {
    EngineOptions o;
    auto warn = [&](const std::string& arg, const char* expected) {
        std::string w = str_format("EngineOptions: ignored %s (%s is expected)", escape_control(arg).c_str(), expected);
        // Logged before the move below, which gives the text away to the list.
        log_warning(w);
        o.warnings_.push_back(std::move(w));
    };
    for (const std::string& arg : args) {
        std::string_view a = arg;
        if (a == "--headless") {
            o.headless_ = true;
        } else if (a == "--launch-time") {
            o.launch_time_ = true;
        } else if (a == "--fixed-fps" || starts_with(a, "--fixed-fps=")) {
            // The prefix with its equals sign is 12 characters, so both "--fixed-fps" and
            // "--fixed-fps=" have no value and end in the warning rather than among the game's
            // arguments.
            std::optional<int> v = a.size() > 12 ? positive_int(a.substr(12), MAX_FIXED_FPS) : std::nullopt;
            if (v)
                o.fixed_fps_ = *v;
            else
                warn(arg, str_format("a whole number of frames per second from 1 to %d", MAX_FIXED_FPS).c_str());
        } else if (a == "--quit-after" || starts_with(a, "--quit-after=")) {
            std::optional<int> v = a.size() > 13 ? positive_int(a.substr(13)) : std::nullopt;
            if (v)
                o.quit_after_ = *v;
            else
                warn(arg, "a whole number of frames of at least 1");
        } else if (a == "--resolution" || starts_with(a, "--resolution=")) {
            std::string_view value = a.size() > 13 ? a.substr(13) : std::string_view();
            size_t x = value.find('x');
            std::optional<int> w, h;
            if (x != std::string_view::npos) {
                w = positive_int(value.substr(0, x), MAX_RESOLUTION);
                h = positive_int(value.substr(x + 1), MAX_RESOLUTION);
            }
            // Both sides must be valid: "1920x0" changes neither width nor height.
            if (w && h)
                o.resolution_ = {*w, *h};
            else
                warn(arg, str_format("a size WIDTHxHEIGHT of 1 to %d pixels each", MAX_RESOLUTION).c_str());
        } else {
            o.user_args_.push_back(arg);
        }
    }
    return o;
}

} // namespace kv
