/*
 * Gives a test its own directory for the life of one object, handing out paths inside it as
 * strings.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <filesystem>
#include <string>

#include <unistd.h>

namespace kv_test {

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        // The process id keeps parallel test runs apart and the counter keeps objects within one
        // run apart.
        path_ = std::filesystem::temp_directory_path() /
                ("kv_io_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // An earlier process with the same id may have left files behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code form does not throw on a failed removal, which in a destructor would end
        // the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace kv_test
