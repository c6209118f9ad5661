#pragma once
// A token that dies with its holder. Signal connections made with an owner's
// lifetime stop firing (and are dropped) once the owner is gone.

#include <memory>

namespace kv {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    // A copy is a new life: copying an owner never shares its connections.
    Lifetime(const Lifetime&) : token_(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    std::weak_ptr<void> token() const { return token_; }
    // Ends the life early (connections made with it go dead now).
    void end() { token_ = std::make_shared<char>(0); }

private:
    std::shared_ptr<char> token_;
};

} // namespace kv
