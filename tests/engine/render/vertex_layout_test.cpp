#include <cstdint>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl_resources.h"
#include "engine/render/mesh.h"
#include "tests/support/gl_test_context.h"

namespace {

class VertexLayout : public kv::GlTestContext {};

kv::Surface surface_of(size_t vertices) {
    kv::Surface s;
    for (size_t i = 0; i < vertices; ++i) {
        const float f = float(i);
        s.positions.push_back({f, 2.f * f, 3.f * f});
        s.normals.push_back({0.f, 1.f, 0.f});
        s.uvs.push_back({f, -f});
        s.colors.push_back({1.f, 0.5f, 0.25f, 1.f});
        s.uv2s.push_back({-f, f});
    }
    return s;
}

// What the driver reads a vertex array from: its buffer and its offset in it.
struct ArraySource {
    GLint buffer = 0;
    uintptr_t offset = 0;
};

ArraySource source_of(GLuint location) {
    ArraySource a;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    a.offset = reinterpret_cast<uintptr_t>(pointer);
    return a;
}

// The software rasteriser makes its vertex code for the layout it reads the arrays in: arrays
// packed one after another in one buffer put a small mesh's arrays at offsets that follow its
// vertex count, and every mesh size then costs the drawing thread new code. Every array has a
// buffer of its own from its start, whatever the mesh's size, and holds the mesh's values.
TEST_F(VertexLayout, EveryArrayHasABufferOfItsOwnFromItsStartWhateverTheMeshSize) {
    kv::GlResources resources;
    for (size_t vertices : {3u, 30u, 100u, 3000u}) {
        const kv::Surface s = surface_of(vertices);
        ASSERT_TRUE(resources.bind_surface(s));
        std::vector<GLint> buffers;
        for (GLuint location = 0; location < 5; ++location) {
            const ArraySource a = source_of(location);
            EXPECT_NE(a.buffer, 0) << vertices << " vertices, array " << location;
            EXPECT_EQ(a.offset, 0u) << vertices << " vertices, array " << location;
            for (GLint other : buffers)
                EXPECT_NE(a.buffer, other) << vertices << " vertices, array " << location;
            buffers.push_back(a.buffer);
        }
        std::vector<glm::vec3> positions(vertices);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffers[0]));
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices * sizeof(glm::vec3)), positions.data());
        EXPECT_EQ(positions, s.positions) << vertices << " vertices";
        std::vector<glm::vec2> uv2s(vertices);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffers[4]));
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices * sizeof(glm::vec2)), uv2s.data());
        EXPECT_EQ(uv2s, s.uv2s) << vertices << " vertices";
        glBindVertexArray(0);
    }
}

} // namespace
