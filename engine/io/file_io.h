#pragma once
// Whole-file reading, atomic writing, folders and path helpers. Nothing here throws and
// nothing here logs: callers report failures with their own prefix.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The size limit of read_file unless a caller gives its own.
constexpr size_t READ_FILE_MAX_BYTES = size_t(64) << 20;

// The whole file, or nothing when it cannot be opened or read, is not a regular file (a
// folder, a named pipe, a device: these are never read) or holds more than `max_bytes`.
// `error` (when given) then receives the reason, to follow the path: "does not exist",
// "is not a regular file", "is larger than N bytes", "cannot be read (...)".
std::optional<std::string> read_file(const std::string& path, size_t max_bytes = READ_FILE_MAX_BYTES,
                                     std::string* error = nullptr);

// Writes `bytes` to a new file beside `path`, flushes it to disk, then renames it over
// `path`. The old file is never deleted first: on any failure it is left as it was, the
// temporary file is removed, `error` (when given) receives the reason and false returns.
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Creates the folder and its missing parents; true when the folder exists afterwards.
bool make_dirs(const std::string& path);
// True for an existing regular file (or a link to one).
bool file_exists(const std::string& path);
// True for an existing folder (or a link to one).
bool dir_exists(const std::string& path);
// Names (not paths) of the entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> list_dir(const std::string& path);
// Renames (moves) a file, replacing an existing target.
bool rename_file(const std::string& from, const std::string& to);
// Removes a file or an empty folder; true when nothing is left at the path.
bool remove_file(const std::string& path);

// "a" + "b" -> "a/b"; an absolute `b` is returned as it is.
std::string path_join(const std::string& a, const std::string& b);
// The folder part: "a/b/c.txt" -> "a/b"; "c.txt" -> "".
std::string path_parent(const std::string& path);
// The last part: "a/b/c.txt" -> "c.txt".
std::string path_file_name(const std::string& path);
// Whether `path` lies inside the folder `base` (or is that folder) once both are made
// absolute and every link and ".." in their existing parts is resolved. Used to refuse
// paths that leave a bundle or a resource folder.
bool path_is_inside(const std::string& path, const std::string& base);

} // namespace kv
