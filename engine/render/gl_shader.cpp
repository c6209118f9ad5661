/*
 * Turns a pair of GLSL sources into a linked GL program and uploads uniform values to it. build()
 * compiles both stages, fixes the attribute slots, links, then resolves each SceneUniform id to a
 * location; a failure on the way frees the GL objects made so far and yields nullptr. The setters
 * go through one of the two location() lookups: by name with a cache filled on demand, by id from
 * the table filled in build(). They write to whichever program is current, so use() has to come
 * before them.
 */
#include "engine/render/gl_shader.h"

#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

namespace {

// Returns 0, a name GL gives to no shader, on failure. The source goes in unchanged, so #version
// and the #defines must already be in it.
GLuint compile(GLenum type, const std::string& src, const std::string& label) {
    GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    // Starts at 0 so that a status query which itself fails counts as a failed compile.
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The log length can be 0; one zeroed char then still gives the %s below a terminated,
        // empty string.
        std::vector<char> log(size_t(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        log_error(str_format("GlShader: %s %s shader does not compile: %s", label.c_str(),
                             type == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data()));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

std::unique_ptr<GlShader> GlShader::build(const std::string& label, const std::string& vertex,
                                          const std::string& fragment) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, label);
    if (!vs) return nullptr;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, label);
    if (!fs) {
        // Nothing is attached yet, so the vertex shader has to be freed by hand here.
        glDeleteShader(vs);
        return nullptr;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Fixed attribute slots shared by every scene program.
    const char* attrs[] = {"a_position",
                           "a_normal",
                           "a_uv",
                           "a_color",
                           "a_uv2",
                           nullptr,
                           "a_model0",
                           "a_model1",
                           "a_model2",
                           "a_model3",
                           "a_instance_color",
                           "a_instance_custom"};
    // Bindings take effect only at the next link, so they come before it. Slot 5 has no name and
    // is skipped. A layout(location) in the shader wins over this table: CANVAS_VERTEX keeps
    // a_color at 2, not 3.
    for (GLuint i = 0; i < 12; ++i)
        if (attrs[i]) glBindAttribLocation(p, i, attrs[i]);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion and go away with the program, so both outcomes
    // of the link are covered.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(size_t(std::max(len, 1)));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        log_error(str_format("GlShader: %s does not link: %s", label.c_str(), log.data()));
        glDeleteProgram(p);
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<GlShader> s(new GlShader());
    s->program_ = p;
    // Locations exist only after a successful link. Ids are used as indices from 0 to COUNT - 1;
    // names the program lacks store -1.
    for (size_t i = 0; i < s->scene_locations_.size(); ++i)
        s->scene_locations_[i] = glGetUniformLocation(p, scene_uniform_name(SceneUniform(i)));
    return s;
}

// Needs the GL context current, as every call here does.
GlShader::~GlShader() {
    if (program_) glDeleteProgram(program_);
}

void GlShader::use() const { glUseProgram(program_); }

// Misses are cached as well, so an absent uniform costs one GL query, not one per call. The cache
// changes inside a const method, without a lock.
int GlShader::location(const std::string& name) const {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    int loc = glGetUniformLocation(program_, name.c_str());
    locations_[name] = loc;
    return loc;
}

// The overload picks the GL call: an int given to a float uniform is a GL error and leaves the
// value as it was. Samplers take their texture unit through this one.
void GlShader::set(const std::string& n, int v) const { glUniform1i(location(n), v); }
void GlShader::set(const std::string& n, float v) const { glUniform1f(location(n), v); }
void GlShader::set(const std::string& n, const glm::vec2& v) const { glUniform2fv(location(n), 1, glm::value_ptr(v)); }
void GlShader::set(const std::string& n, const glm::vec3& v) const { glUniform3fv(location(n), 1, glm::value_ptr(v)); }
void GlShader::set(const std::string& n, const glm::vec4& v) const { glUniform4fv(location(n), 1, glm::value_ptr(v)); }
void GlShader::set(const std::string& n, const glm::mat3& v) const {
    // GL_FALSE: glm stores matrices by column, as GL expects, so no transpose is needed.
    glUniformMatrix3fv(location(n), 1, GL_FALSE, glm::value_ptr(v));
}
void GlShader::set(const std::string& n, const glm::mat4& v) const {
    glUniformMatrix4fv(location(n), 1, GL_FALSE, glm::value_ptr(v));
}
void GlShader::set_array(const std::string& n, const glm::vec4* v, int count) const {
    // The guard keeps v[0] from being touched for an empty array, where v may be null.
    if (count > 0) glUniform4fv(location(n), count, glm::value_ptr(v[0]));
}
void GlShader::set_array(const std::string& n, const float* v, int count) const {
    if (count > 0) glUniform1fv(location(n), count, v);
}

void GlShader::set(SceneUniform u, int v) const { glUniform1i(location(u), v); }
void GlShader::set(SceneUniform u, float v) const { glUniform1f(location(u), v); }
void GlShader::set(SceneUniform u, const glm::vec2& v) const { glUniform2fv(location(u), 1, glm::value_ptr(v)); }
void GlShader::set(SceneUniform u, const glm::vec3& v) const { glUniform3fv(location(u), 1, glm::value_ptr(v)); }
void GlShader::set(SceneUniform u, const glm::vec4& v) const { glUniform4fv(location(u), 1, glm::value_ptr(v)); }
void GlShader::set(SceneUniform u, const glm::mat3& v) const {
    glUniformMatrix3fv(location(u), 1, GL_FALSE, glm::value_ptr(v));
}
void GlShader::set(SceneUniform u, const glm::mat4& v) const {
    glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(v));
}
// `count` is in elements, not floats: 3 on a vec2[8] uniform writes six floats to elements 0 to 2
// and leaves 3 to 7 with their earlier values.
void GlShader::set_array(SceneUniform u, const glm::vec2* v, int count) const {
    if (count > 0) glUniform2fv(location(u), count, glm::value_ptr(v[0]));
}
void GlShader::set_array(SceneUniform u, const glm::vec3* v, int count) const {
    if (count > 0) glUniform3fv(location(u), count, glm::value_ptr(v[0]));
}
void GlShader::set_array(SceneUniform u, const glm::vec4* v, int count) const {
    if (count > 0) glUniform4fv(location(u), count, glm::value_ptr(v[0]));
}
void GlShader::set_array(SceneUniform u, const float* v, int count) const {
    if (count > 0) glUniform1fv(location(u), count, v);
}

} // namespace kv
