#pragma once
// MeshBuilder: the triangles of one model part, grouped by palette material in the order the
// materials are first used. Shapes are added through a current transform (a stack), so a
// part can be drawn in its own frame and then turned or moved. Faces are flat-shaded unless
// a shape says otherwise (round trunks and tyres are smooth around their axis).
//
// Every shape is closed and wound counter-clockwise seen from outside; "two-sided" shapes
// (leaves, awning cloth, flags) add the back face as a second triangle.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace korvane::modelgen {

class MeshBuilder {
public:
    struct Group {
        std::string material; // a palette name, "pal_..."
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
        std::vector<glm::vec2> uvs; // empty unless a shape gave texture coordinates
        std::vector<uint32_t> indices;
        bool textured = false; // uvs holds one entry per position
    };

    // The current transform: shapes are placed through it.
    void push(const glm::mat4& m);
    void pop();
    void translate(const glm::vec3& t);
    void rotate_y(float radians);
    void rotate_x(float radians);
    void rotate_z(float radians);

    // An axis-aligned box (in the current frame) centred on `centre`.
    void box(const std::string& mat, const glm::vec3& centre, const glm::vec3& size);
    // A box standing on its base at `base` (its lowest face centred there).
    void block(const std::string& mat, const glm::vec3& base, const glm::vec3& size);
    // A box whose top face is narrowed by `top_inset` (x) and `top_inset_z` (z): a wedge roof,
    // a tapered pillar, a car cabin. The top shifts by `top_shift_z` along z.
    void tapered_box(const std::string& mat, const glm::vec3& base, const glm::vec3& size, float top_inset_x,
                     float top_inset_z, float top_shift_z = 0.f);
    // A prism with `sides` faces along y, radii at the bottom and the top, from the base up;
    // capped at both ends unless the radius there is 0. Smooth sides when asked for.
    void cylinder(const std::string& mat, const glm::vec3& base, float r_bottom, float r_top, float height, int sides,
                  bool smooth = false, float phase = 0.f, bool caps = true);
    // The same along the x axis, centred on `centre` (wheels and tyres).
    void cylinder_x(const std::string& mat, const glm::vec3& centre, float radius, float width, int sides,
                    bool smooth = false);
    // A rod between two points with a square cross-section of side `thickness`.
    void beam(const std::string& mat, const glm::vec3& a, const glm::vec3& b, float thickness);
    // A low sphere (or ellipsoid) of `size` centred on `centre`.
    void sphere(const std::string& mat, const glm::vec3& centre, const glm::vec3& size, int rings, int sides);
    // A flat quad of corners a, b, c, d (counter-clockwise seen from its front); uvs 0..1
    // across a->b and down b->c when `with_uv` (the picture's top edge is d-c).
    void quad(const std::string& mat, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
              bool two_sided = false, bool with_uv = false);
    void triangle(const std::string& mat, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                  bool two_sided = false);
    // A 2D outline of (x, z) points with a positive shoelace area (x*z' - x'*z summed) extruded
    // from y0 to y1 with both caps; the outline must be star-shaped about its centroid.
    void extrude(const std::string& mat, const std::vector<glm::vec2>& outline, float y0, float y1);

    const std::vector<Group>& groups() const { return groups_; }
    size_t triangle_count() const;
    bool empty() const { return groups_.empty(); }

private:
    Group& group_(const std::string& mat);
    void add_tri_(Group& g, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    glm::vec3 at_(const glm::vec3& p) const;
    glm::vec3 dir_(const glm::vec3& n) const;

    std::vector<Group> groups_;
    std::vector<glm::mat4> stack_{glm::mat4(1.f)};
};

} // namespace korvane::modelgen
