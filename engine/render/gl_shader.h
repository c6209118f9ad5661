#pragma once
// A linked GL program with cached uniform locations; the scene programs' uniforms are also
// set by id (SceneUniform), looked up once at link time. GL backend only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/render/scene_uniform.h"

namespace kv {

class GlShader {
public:
    // nullptr with a logged error (the compiler's message, with `label`) on failure.
    static std::unique_ptr<GlShader> build(const std::string& label, const std::string& vertex,
                                           const std::string& fragment);
    ~GlShader();
    GlShader(const GlShader&) = delete;
    GlShader& operator=(const GlShader&) = delete;

    uint32_t program() const { return program_; }
    void use() const;
    // -1 when the program has no such uniform (setting it then does nothing).
    int location(const std::string& name) const;
    void set(const std::string& name, int v) const;
    void set(const std::string& name, float v) const;
    void set(const std::string& name, const glm::vec2& v) const;
    void set(const std::string& name, const glm::vec3& v) const;
    void set(const std::string& name, const glm::vec4& v) const;
    void set(const std::string& name, const glm::mat3& v) const;
    void set(const std::string& name, const glm::mat4& v) const;
    void set_array(const std::string& name, const glm::vec4* v, int count) const;
    void set_array(const std::string& name, const float* v, int count) const;

    // By id: -1 (nothing set) when the program has no such uniform. Arrays from element 0.
    int location(SceneUniform u) const { return scene_locations_[size_t(u)]; }
    void set(SceneUniform u, int v) const;
    void set(SceneUniform u, float v) const;
    void set(SceneUniform u, const glm::vec2& v) const;
    void set(SceneUniform u, const glm::vec3& v) const;
    void set(SceneUniform u, const glm::vec4& v) const;
    void set(SceneUniform u, const glm::mat3& v) const;
    void set(SceneUniform u, const glm::mat4& v) const;
    void set_array(SceneUniform u, const glm::vec2* v, int count) const;
    void set_array(SceneUniform u, const glm::vec3* v, int count) const;
    void set_array(SceneUniform u, const glm::vec4* v, int count) const;
    void set_array(SceneUniform u, const float* v, int count) const;

private:
    GlShader() = default;
    uint32_t program_ = 0;
    mutable std::unordered_map<std::string, int> locations_;
    std::array<int, size_t(SceneUniform::COUNT)> scene_locations_{};
};

} // namespace kv
