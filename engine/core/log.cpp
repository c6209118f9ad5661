/*
 * Hands each message to the newest capture, if one is installed, and then to the console unless
 * that capture silences it. One mutex covers the capture pointer, the storing and the printing, so
 * messages from several threads do not mix. Captures form a stack through previous_: constructing
 * one pushes it, and destroying it brings back the one before.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace kv {

namespace {
std::mutex g_log_mutex;
LogCapture* g_capture = nullptr;
} // namespace

void log_message(LogLevel level, std::string_view message) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    bool echo = true;
    if (g_capture) {
        g_capture->entries_.push_back({level, std::string(message)});
        echo = g_capture->echo_;
    }
    if (!echo) return;
    switch (level) {
    case LogLevel::ERROR:
        // A string_view need not end in a zero byte, so the length is passed along.
        std::fprintf(stderr, "ERROR: %.*s\n", int(message.size()), message.data());
        std::fflush(stderr);
        break;
    case LogLevel::WARNING:
        std::fprintf(stderr, "WARNING: %.*s\n", int(message.size()), message.data());
        std::fflush(stderr);
        break;
    case LogLevel::INFO:
        std::fprintf(stdout, "%.*s\n", int(message.size()), message.data());
        std::fflush(stdout);
        break;
    }
}

void log_error(std::string_view message) { log_message(LogLevel::ERROR, message); }
void log_warning(std::string_view message) { log_message(LogLevel::WARNING, message); }
void log_info(std::string_view message) { log_message(LogLevel::INFO, message); }

LogCapture::LogCapture(bool echo) : echo_(echo) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    previous_ = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    // Captures must be destroyed in reverse order of creation, or g_capture could point to one
    // that is gone.
    g_capture = previous_;
}

bool LogCapture::contains(LogLevel level, std::string_view needle) const {
    for (const auto& e : entries_)
        if (e.level == level && e.text.find(needle) != std::string::npos) return true;
    return false;
}

int LogCapture::count(LogLevel level) const {
    int n = 0;
    for (const auto& e : entries_)
        if (e.level == level) ++n;
    return n;
}

} // namespace kv
