/*
 * Checks the hand-over of one picture: delivering ends the request, a new request drops an untaken
 * picture, and taking empties the slot.
 */
#include "engine/app/screen_grab.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenGrab, HandsOverOnlyThePictureDrawnSinceTheLastRequest) {
    kv::ScreenGrab::request();
    EXPECT_TRUE(kv::ScreenGrab::wanted());
    kv::ScreenGrab::deliver(kv::Image(4, 2));
    EXPECT_FALSE(kv::ScreenGrab::wanted());
    // A new request forgets the picture nobody took.
    kv::ScreenGrab::request();
    EXPECT_FALSE(kv::ScreenGrab::take().has_value());
    kv::ScreenGrab::deliver(kv::Image(3, 3));
    std::optional<kv::Image> taken = kv::ScreenGrab::take();
    ASSERT_TRUE(taken.has_value());
    // Width 3 tells this picture from the dropped one, 4 wide.
    EXPECT_EQ(taken->width(), 3);
    EXPECT_FALSE(kv::ScreenGrab::take().has_value());
}

} // namespace
