#include <optional>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl_resources.h"
#include "engine/render/texture.h"
#include "tests/support/gl_test_context.h"

namespace {

using Rows = std::optional<std::pair<int, int>>;

// What an upload may send again: the union of the bands of rows edited since the version it
// holds, clamped to the picture; everything once the whole picture was edited or replaced.
TEST(TextureRows, RowsChangedSinceAVersionAreTheUnionOfTheBandsEditedAfterIt) {
    kv::Texture t(kv::Image(4, 20));
    EXPECT_EQ(t.rows_changed_since(0), Rows(std::make_pair(0, 0))); // nothing since
    t.edit_rows(10, 5);                                             // version 1
    t.edit_rows(2, 3);                                              // version 2
    t.edit_rows(-5, 10);                                            // version 3: clamped to [0, 5)
    t.edit_rows(18, 10);                                            // version 4: clamped to [18, 20)
    const struct {
        uint64_t since;
        Rows rows;
    } cases[] = {
        {0, std::make_pair(0, 20)},  {1, std::make_pair(0, 20)}, {2, std::make_pair(0, 20)},
        {3, std::make_pair(18, 20)}, {4, std::make_pair(0, 0)},  {5, std::nullopt}, // not a version yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.rows_changed_since(c.since), c.rows) << "since " << c.since;
    t.edit_image(); // version 5: anywhere
    t.edit_rows(7, 1);
    EXPECT_EQ(t.rows_changed_since(4), std::nullopt);
    EXPECT_EQ(t.rows_changed_since(5), Rows(std::make_pair(7, 8)));
    t.set_image(kv::Image(4, 20));
    EXPECT_EQ(t.rows_changed_since(6), std::nullopt);
}

class TextureRowsUpload : public kv::GlTestContext {};

std::vector<uint8_t> texels(uint32_t id, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// After edits of bands of rows, the texture on the GPU holds the picture in memory, row for row.
TEST_F(TextureRowsUpload, TheGpuCopyMatchesThePictureAfterRowEdits) {
    kv::GlResources resources;
    auto t = kv::Texture::from_image(kv::Image(5, 9, {10, 20, 30, 40}), kv::TextureFilter::LINEAR, false);
    uint32_t id = resources.texture(t.get());
    ASSERT_NE(id, 0u);
    const struct {
        int first, count;
        glm::u8vec4 colour;
    } edits[] = {{3, 2, {200, 0, 0, 255}}, {0, 1, {0, 200, 0, 255}}, {8, 1, {0, 0, 200, 255}}};
    for (const auto& e : edits) {
        kv::Image& img = t->edit_rows(e.first, e.count);
        for (int y = e.first; y < e.first + e.count; ++y)
            for (int x = 0; x < img.width(); ++x)
                img.set_pixel(x, y, e.colour + glm::u8vec4(uint8_t(x), uint8_t(y), 0, 0));
        EXPECT_EQ(resources.texture(t.get()), id);
        EXPECT_EQ(texels(id, 5, 9), t->image().data()) << "after rows " << e.first;
    }
    // Two edits between uploads go up together.
    t->edit_rows(1, 1).set_pixel(2, 1, {1, 2, 3, 4});
    t->edit_rows(6, 1).set_pixel(4, 6, {5, 6, 7, 8});
    resources.texture(t.get());
    EXPECT_EQ(texels(id, 5, 9), t->image().data());
}

// A white picture carried by its alpha goes to the GPU as its alpha alone, read back as white
// with that alpha, and stays the picture's copy through row edits and a fill: whether it was
// made as a fill (cleared on the GPU, the edited rows sent) or as any picture (sent whole).
TEST_F(TextureRowsUpload, AWhiteAlphaPictureIsKeptAsItsAlphaReadAsWhite) {
    auto alpha_of = [](const kv::Image& img) {
        std::vector<uint8_t> out;
        for (size_t i = 3; i < img.data().size(); i += 4)
            out.push_back(img.data()[i]);
        return out;
    };
    auto gpu_alpha = [](uint32_t id, int w, int h) {
        std::vector<uint8_t> px(size_t(w) * size_t(h));
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    auto coverage = [](kv::Texture& t, int first, int count, uint8_t base) {
        kv::Image& img = t.edit_rows(first, count);
        for (int y = first; y < first + count; ++y)
            for (int x = 0; x < img.width(); ++x)
                img.set_pixel(x, y, {255, 255, 255, uint8_t(base + x + 7 * y)});
    };
    kv::Image uneven(6, 9, {255, 255, 255, 0});
    for (int x = 0; x < 6; ++x)
        uneven.set_pixel(x, 8, {255, 255, 255, uint8_t(90 + x)});
    for (const bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "made as a fill" : "made from a picture");
        kv::GlResources resources;
        auto t = filled ? kv::Texture::from_fill(6, 9, {255, 255, 255, 33}, kv::TextureFilter::LINEAR, false)
                        : kv::Texture::from_image(uneven, kv::TextureFilter::LINEAR, false);
        t->white_alpha = true;
        coverage(*t, 2, 3, 40); // before the first upload
        const uint32_t id = resources.texture(t.get());
        ASSERT_NE(id, 0u);
        EXPECT_EQ(gpu_alpha(id, 6, 9), alpha_of(t->image()));
        GLint swizzle[4] = {};
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        EXPECT_EQ(std::vector<GLint>(swizzle, swizzle + 4), (std::vector<GLint>{GL_ONE, GL_ONE, GL_ONE, GL_RED}));
        coverage(*t, 6, 2, 120);
        EXPECT_EQ(resources.texture(t.get()), id);
        EXPECT_EQ(gpu_alpha(id, 6, 9), alpha_of(t->image()));
        t->fill_image({255, 255, 255, 17});
        coverage(*t, 0, 1, 200);
        resources.texture(t.get());
        EXPECT_EQ(gpu_alpha(id, 6, 9), alpha_of(t->image()));
    }
}

} // namespace
