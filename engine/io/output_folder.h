#pragma once
// OutputFolder: where a scripted run may write, asked for from outside (an environment
// variable) and confined to one folder: a relative request is taken inside the root, an
// absolute one must lie inside it, and no part may be "..". Once made, the folder is checked
// again with links followed, so a link inside the root cannot lead out of it either.

#include <filesystem>
#include <optional>
#include <string>

namespace kv {

class OutputFolder {
public:
    OutputFolder() = delete;

    // The folder for `requested` (unset or empty: `fallback` inside the root); nullopt, with
    // the reason in `problem`, when refused.
    static std::optional<std::string> resolve(const std::optional<std::string>& requested, const std::string& root,
                                              const std::string& fallback, std::string* problem);
    // Creates `folder` with its parents; false, with the reason, when it cannot be made or,
    // links followed, lies outside `root`.
    static bool make_within(const std::string& folder, const std::string& root, std::string* problem);
    // Whether `path` is `root` or below it (both as given: normalise them first).
    static bool lies_within(const std::filesystem::path& path, const std::filesystem::path& root);
    // A plain file name: not empty, no separator, not "." or "..".
    static bool is_plain_name(const std::string& name);
};

} // namespace kv
