#pragma once
// Logging: errors and warnings go to stderr, information to stdout.
// Tests install a LogCapture to read what was logged instead.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class LogLevel { ERROR, WARNING, INFO };

void log_error(std::string_view message);
void log_warning(std::string_view message);
void log_info(std::string_view message);
void log_message(LogLevel level, std::string_view message);

// Collects every message logged while it lives (and, by default, keeps them off the console).
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    // True when a message of that level contains `needle`.
    bool contains(LogLevel level, std::string_view needle) const;
    int count(LogLevel level) const;
    void clear() { entries_.clear(); }

private:
    friend void log_message(LogLevel, std::string_view);
    std::vector<Entry> entries_;
    bool echo_;
    LogCapture* previous_;
};

} // namespace kv
