// The phone in the driving HUD: its panel in the safe frame, the chip, the phone keys and the
// phone's keyboard focus, and the full-screen map putting the panel away.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/input/input_event.h"
#include "engine/ui/gui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

class HudPhoneRig {
public:
    HudPhoneRig() {
        PhoneScreen::register_scene(rig.session.tree().registry());
        hud = static_cast<Hud*>(rig.session.tree().root()->add_child(std::make_unique<Hud>()));
        rig.game().start_shift();
        rig.frame();
    }
    void key(int scancode) { rig.send(kv::InputEvent::key(scancode, true)); }
    void pad(int button) { rig.send(kv::InputEvent::pad_button(button, true)); }
    PhoneModel& phone() { return rig.phone(); }

    PhoneRig rig;
    Hud* hud = nullptr;
};

TEST(PhoneInHud, ThePanelLivesInTheSafeFrameAndFollowsTheMap) {
    HudPhoneRig h;
    ASSERT_NE(h.hud->phone_overlay, nullptr);
    EXPECT_EQ(h.hud->phone_overlay->name(), "PhoneOverlay");
    EXPECT_EQ(h.hud->phone_overlay->parent()->name(), "SafeFrame");
    EXPECT_FALSE(h.hud->phone_overlay->visible());
    // The chip opens the phone without the keyboard.
    ASSERT_NE(h.hud->phone_chip, nullptr);
    h.hud->phone_chip->activate();
    EXPECT_EQ(h.phone().state(), PhoneState::OPEN);
    h.rig.frame();
    EXPECT_TRUE(h.hud->phone_overlay->visible());
    EXPECT_TRUE(h.hud->phone_overlay->panel_rect().has_area());
    h.hud->set_map_open(true);
    EXPECT_FALSE(h.hud->phone_overlay->visible());
    EXPECT_EQ(h.phone().state(), PhoneState::OPEN);
    h.hud->set_map_open(false);
    EXPECT_TRUE(h.hud->phone_overlay->visible());
}

TEST(PhoneInHud, ThePhoneKeyOpensWithFocusAndTheDriveKeysMoveInside) {
    HudPhoneRig h;
    for (const char* id : {"a", "b"})
        ASSERT_TRUE(h.phone().register_app(scripted(id), id[0]));
    h.key(SDL_SCANCODE_T);
    EXPECT_EQ(h.phone().state(), PhoneState::FOCUS);
    EXPECT_TRUE(h.phone().keyboard_focus());
    // Opened by a key, the first tile has the focus; the drive keys move it.
    kv::Gui* phone_gui = dynamic_cast<PhoneScreen*>(h.rig.ui->phone_screen())->view_gui();
    ASSERT_NE(phone_gui->focus_owner(), nullptr);
    EXPECT_EQ(phone_gui->focus_owner()->name(), "Tile_a");
    h.key(SDL_SCANCODE_D);
    EXPECT_EQ(phone_gui->focus_owner()->name(), "Tile_b");
    h.key(SDL_SCANCODE_E); // accept: confirm
    EXPECT_EQ(h.phone().current_app(), "b");
    h.key(SDL_SCANCODE_Q); // decline: back
    EXPECT_EQ(h.phone().current_app(), "");
    // A pad press takes the keyboard focus away; the phone stays open.
    h.pad(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(h.phone().state(), PhoneState::OPEN);
    h.key(SDL_SCANCODE_T);
    EXPECT_EQ(h.phone().state(), PhoneState::CLOSED);
    // The recents key opens the last app straight away.
    h.key(SDL_SCANCODE_G);
    EXPECT_EQ(h.phone().current_app(), "b");
    EXPECT_EQ(h.phone().state(), PhoneState::OPEN);
}

TEST(PhoneInHud, APadOpenedPhoneFocusesItsFirstTile) {
    HudPhoneRig h;
    ASSERT_TRUE(h.phone().register_app(scripted("a"), 1));
    h.pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(h.phone().state(), PhoneState::OPEN);
    kv::Gui* phone_gui = dynamic_cast<PhoneScreen*>(h.rig.ui->phone_screen())->view_gui();
    ASSERT_NE(phone_gui->focus_owner(), nullptr);
    EXPECT_EQ(phone_gui->focus_owner()->name(), "Tile_a");
}

} // namespace
} // namespace korvane::test
