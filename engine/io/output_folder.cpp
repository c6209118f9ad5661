/*
 * Confines a requested output folder to a root in two steps. `resolve` works on the path text
 * alone and creates nothing; `make_within` then creates the folder and repeats the test on the
 * real location. Both rely on `lies_within`, which expects normalised paths.
 */
#include "engine/io/output_folder.h"

#include <system_error>

#include "engine/core/format.h"
#include "engine/io/file_io.h"

namespace fs = std::filesystem;

namespace kv {

bool OutputFolder::lies_within(const fs::path& path, const fs::path& root) {
    // Compares text, not the disk. Against "/out", "/out/a" gives "a" and "/out" gives ".", both
    // accepted; "/outer" gives "../outer" and is refused. An empty result means the two cannot be
    // related.
    const fs::path rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

bool OutputFolder::is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

std::optional<std::string> OutputFolder::resolve(const std::optional<std::string>& requested, const std::string& root,
                                                 const std::string& fallback, std::string* problem) {
    const fs::path base = fs::absolute(fs::path(root)).lexically_normal();
    const std::string asked_text = requested && !requested->empty() ? *requested : fallback;
    const fs::path asked(asked_text);
    // Must run before lexically_normal, which would fold "a/../b" into "b" and hide the "..".
    for (const fs::path& part : asked)
        if (part == "..") {
            if (problem) *problem = "a folder with \"..\" in it is refused";
            return std::nullopt;
        }
    const fs::path folder = (asked.is_absolute() ? asked : base / asked).lexically_normal();
    if (!lies_within(folder, base)) {
        if (problem) *problem = str_format("it lies outside the output folder %s", base.string().c_str());
        return std::nullopt;
    }
    std::string out = folder.string();
    // "/out/run/" becomes "/out/run"; the size test keeps "/" itself from becoming empty.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool OutputFolder::make_within(const std::string& folder, const std::string& root, std::string* problem) {
    // Created first, so that the links along the path exist and can be followed below.
    if (!make_dirs(folder)) {
        if (problem) *problem = str_format("could not create %s", folder.c_str());
        return false;
    }
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(folder, ec);
    const fs::path real_root = fs::weakly_canonical(root, ec);
    if (ec || !lies_within(real, real_root)) {
        if (problem) *problem = str_format("%s leads outside the output folder", folder.c_str());
        return false;
    }
    return true;
}

} // namespace kv
