/*
 * Reads whole files within a size limit, replaces files in one step through a temporary neighbour,
 * and answers questions about folders and paths. Reading and writing use raw descriptors, each
 * with a local `fail` helper that cleans up, records the reason and gives the failing result. The
 * folder and path helpers go through std::filesystem, with an error_code where the disk is asked,
 * so trouble there becomes a plain return value. Apart from the counter that numbers temporary
 * files, no state is kept between calls.
 */
#include "engine/io/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/format.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Reads errno as it stands, so it must run before another call that may change it, such as close
// or unlink.
std::string errno_text() { return std::strerror(errno); }

// write may take fewer bytes than asked, so the loop moves on by what was taken: with 10 bytes and
// a first write of 4, the next call starts at offset 4 with 6 left. EINTR means a signal came
// before a byte was written, so the same piece is tried again.
bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

std::optional<std::string> read_file(const std::string& path, size_t max_bytes, std::string* error) {
    // Opened without blocking: opening a named pipe would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        set_error(error, errno == ENOENT ? std::string("does not exist") : "cannot be opened (" + errno_text() + ")");
        return std::nullopt;
    }
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        ::close(fd);
        set_error(error, why);
        return std::nullopt;
    };
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // read.
    if (::fstat(fd, &st) != 0) return fail("cannot be read (" + errno_text() + ")");
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
    const std::string too_large = str_format("is larger than %zu bytes", max_bytes);
    // Spares reading a file already known to be too large. Exactly max_bytes passes, one byte more
    // is refused; the loop below applies the same limit to what is really read.
    if (st.st_size > 0 && uint64_t(st.st_size) > max_bytes) return fail(too_large);
    std::string out;
    if (st.st_size > 0) out.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot be read (" + errno_text() + ")");
        }
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (out.size() + size_t(n) > max_bytes) return fail(too_large);
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return out;
}

bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error) {
    if (path.empty()) {
        set_error(error, "empty path");
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        set_error(error, "is a folder");
        return false;
    }
    // The process id tells processes apart and the counter tells calls within one apart: for
    // "a.cfg" in process 12 the first name is "a.cfg.tmp-12-0". The file sits beside its target
    // because rename cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    std::string tmp = str_format("%s.tmp-%d-%u", path.c_str(), int(::getpid()), counter.fetch_add(1));

    // Keep the permissions of the file being replaced; new files get the usual 0644.
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    // O_EXCL makes the open fail when the name is already taken, instead of writing into that
    // file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        set_error(error, "cannot create temporary file: " + errno_text());
        return false;
    }
    auto fail = [&](const std::string& what) {
        // The reason is built first, since close and unlink may overwrite errno.
        std::string reason = what + ": " + errno_text();
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        set_error(error, reason);
        return false;
    };
    if (!write_all(fd, bytes)) return fail("cannot write");
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fsync(fd) != 0) return fail("cannot flush");
    int rc = ::close(fd);
    // `fail` sees fd by reference; -1 keeps it from closing a number that may by now belong to
    // another open file.
    fd = -1;
    if (rc != 0) return fail("cannot close");
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename");

    // Make the rename itself durable (best effort: some file systems refuse it).
    std::string dir = path_parent(path);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories also returns false when the folder was already there, so the result comes
    // from looking at the path afterwards.
    return fs::is_directory(path, ec);
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool dir_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(path, ec), end;
    if (ec) return names;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting gives callers the same order on each run.
    std::sort(names.begin(), names.end());
    return names;
}

bool rename_file(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool remove_file(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // Looks at the path itself without following a link, so a link with a missing target still
    // counts as present. A path that never existed gives true.
    return !fs::exists(fs::symlink_status(path, ec));
}

std::string path_join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return (fs::path(a) / fs::path(b)).string();
}

std::string path_parent(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string path_file_name(const std::string& path) { return fs::path(path).filename().string(); }

bool path_is_inside(const std::string& path, const std::string& base) {
    if (path.empty() || base.empty()) return false;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    fs::path b = fs::weakly_canonical(fs::absolute(base, ec), ec);
    if (ec) return false;
    // Compare component by component ("/a/bc" is not inside "/a/b"); a trailing
    // separator on the folder leaves an empty last component, which is skipped.
    auto pi = p.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi) {
        if (bi->empty()) continue;
        // A path that runs out before the base does lies above it, so it is refused; equal paths
        // pass.
        if (pi == p.end() || *pi != *bi) return false;
        ++pi;
    }
    return true;
}

} // namespace kv
