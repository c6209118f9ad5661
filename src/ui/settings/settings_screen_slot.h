#pragma once
// The settings screen a menu or the pause overlay opened: made from the settings scene under a
// host node, known while it lives, forgotten when it closes or is freed.

#include <functional>
#include <memory>

namespace kv {
class Node;
}

namespace korvane {

class SettingsScreenSlot {
public:
    // The open screen while it lives, else null.
    kv::Node* screen() const { return alive_.expired() ? nullptr : screen_; }
    // Makes the settings screen as the last child of `host`, unless one is open; when it
    // closes, the slot forgets it, then `on_closed` runs (connected for as long as `owner`
    // lives). False, with a warning in `owner_name`'s name, when the scene is not available.
    bool open(kv::Node& owner, kv::Node& host, const char* owner_name, std::function<void()> on_closed);
    void forget() {
        screen_ = nullptr;
        alive_.reset();
    }

private:
    kv::Node* screen_ = nullptr;
    std::weak_ptr<void> alive_;
};

} // namespace korvane
