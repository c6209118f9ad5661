// The hub's cue player: the notification centre and the phone model it is bound to are
// heard, and a new binding replaces the previous one.

#include "src/ui/hub/ui_cue_player.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "src/ui/cards/notification_center.h"
#include "tests/audio/sound_folder.h"
#include "tests/ui/hub/ui_fakes.h"

namespace korvane::test {
namespace {

// Places a cue player in a scene tree, with a sound folder for its cues; tests read back the last
// cue and the counts.
class Cues : public SoundTest {
protected:
    SoundFolder sounds;
    kv::SceneTree tree;
    UiCuePlayer* ui = nullptr;

    void SetUp() override {
        SoundTest::SetUp();
        sounds.cues(0.5f);
        ui = tree.root()->add_new_child<UiCuePlayer>();
        // A fixed clock, so the player sees all events at the same moment.
        ui->clock_ms = [] { return int64_t(1000); };
    }
};

TEST_F(Cues, TheBoundCentreAndPhoneAreHeardAndABindingReplacesThePreviousOne) {
    NotificationCenter old_centre, centre;
    ui->bind_notifications(old_centre);
    // Binding again without an unbind must drop old_centre, which is checked at the end of the
    // notification part.
    ui->bind_notifications(centre);

    NotificationRef offer = PhoneNotification::make("offer", "courses", PhoneNotification::Priority::URGENT, "o");
    // An answer is heard by its input action, whatever its id.
    offer->actions.push_back(PhoneNotification::action("accept", "Accepter", "secondary", nullptr));
    centre.post(offer);
    EXPECT_EQ(ui->last_cue(), "offer");
    // Answers with id accept yet hears decline, because the action was made with the input action
    // secondary.
    centre.answer(offer->id, "accept");
    EXPECT_EQ(ui->last_cue(), "decline");
    // As urgent as the offer but heard as notify, so priority alone does not pick the offer cue.
    NotificationRef wait = PhoneNotification::make("wait", "courses", PhoneNotification::Priority::URGENT, "w");
    centre.post(wait);
    EXPECT_EQ(ui->last_cue(), "notify");
    centre.expire(wait->id);
    EXPECT_EQ(ui->last_cue(), "expire");
    ui->reset_counts();
    old_centre.post(PhoneNotification::make("message", "messages", PhoneNotification::Priority::NORMAL, "m"));
    EXPECT_EQ(ui->total_count(), 0) << "the previous centre is no longer heard";

    UiCalls calls;
    FakePhone phone(calls);
    // Set before binding and without a signal: the player has to read the starting state itself,
    // or the step to FOCUS would sound like an opening.
    phone.state_ = PhoneState::OPEN;
    ui->bind_phone(phone);
    phone.state_changed().emit(PhoneState::FOCUS);
    EXPECT_EQ(ui->play_count("phone"), 0) << "the phone was open already";
    phone.state_changed().emit(PhoneState::CLOSED);
    EXPECT_EQ(ui->last_cue(), "phone");
    EXPECT_EQ(ui->last_pitch(), UiSound::PHONE_CLOSE_PITCH);
    phone.refused().emit("courses");
    EXPECT_EQ(ui->last_cue(), "refuse");
    phone.backed().emit();
    EXPECT_EQ(ui->last_cue(), "back");
}

} // namespace
} // namespace korvane::test
