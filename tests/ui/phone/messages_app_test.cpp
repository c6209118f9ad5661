// The messages app in the game's phone: its list and thread views over the hub's threads,
// the badge, back steps, links, lines arriving while it shows, quick replies and bubble sizes.
#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "src/ui/kit/ui_fonts.h"
#include "src/ui/phone/apps/messages_app.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

// Sets the phone's screen and the messages app on a PhoneRig and finds controls by name below the
// shell. Tests should look a control up again after each change of view, because the old one may
// be gone: the reply buttons, for one, disappear once an answer is given.
class MessagesRig {
public:
    MessagesRig() {
        // The scene is registered before the hub is asked for its screen, since the screen is made
        // from what the registry knows.
        PhoneScreen::register_scene(rig.session.tree().registry());
        screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
        app = std::make_shared<MessagesApp>();
        EXPECT_TRUE(rig.phone().register_app(app, 200));
    }
    ThreadStore& store() { return rig.threads(); }
    kv::Control* find(const std::string& name) const { return kv::Control::find(screen->shell, "**/" + name); }
    // Null both when nothing has the name and when the control found isn't a button, so tests can
    // also use it to show that a button is absent.
    kv::Button* button(const std::string& name) const { return dynamic_cast<kv::Button*>(find(name)); }
    // The layout runs after every frame so that the sizes, positions and scroll ranges read next
    // belong to the content as it now stands.
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) {
            rig.frame();
            screen->view_gui()->layout();
        }
    }
    // The frames run even when the opening is refused, and the answer is kept until they are done.
    // Without a route the app opens with no link to follow.
    bool open(const PhoneApp::Route& route = {}) {
        const bool opened = rig.phone().open_app(MessagesApp::APP_ID, route);
        frames();
        return opened;
    }
    void press(const std::string& name) {
        // A failed ASSERT leaves only this helper, so the calling test goes on after a missing
        // button.
        kv::Button* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        // Emitting the signal goes past the pointer and the layout, so a button scrolled out of
        // view can be pressed too.
        b->pressed.emit();
        frames();
    }
    // The names of the content column's shown children, top to bottom.
    std::vector<std::string> content() const {
        std::vector<std::string> names;
        // Without a content column the list comes back empty. Hidden children are skipped, so the
        // result is what the player could see by scrolling.
        if (kv::Control* column = find("MessagesContent"))
            for (const auto& child : column->children())
                if (auto* c = dynamic_cast<kv::Control*>(child.get()); c != nullptr && c->visible())
                    names.push_back(c->name());
        return names;
    }
    // The dot is searched for inside the thread's own row, because the rows share the name
    // UnreadDot. A missing row also gives false, so false alone doesn't show that the thread is
    // listed.
    bool dot_lit(const std::string& thread) const {
        kv::Control* row = find("Thread_" + thread);
        kv::Control* dot = row ? kv::Control::find(row, "**/UnreadDot") : nullptr;
        return dot != nullptr && dot->visible();
    }
    int badge() {
        // Asks for a new count first, so the number reflects the threads as they are now.
        rig.phone().refresh_badges();
        return rig.phone().badge_of(MessagesApp::APP_ID);
    }

    // Declared first and so destroyed last: the app handle below is released while the phone still
    // exists. The screen pointer is only borrowed from the hub.
    PhoneRig rig;
    PhoneScreen* screen = nullptr;
    std::shared_ptr<MessagesApp> app;
};

TEST(MessagesApp, AnEmptyStoreShowsTheTitleAndNoMessages) {
    MessagesRig m;
    ASSERT_TRUE(m.open());
    EXPECT_EQ(m.content(), (std::vector<std::string>{"Title", "Empty"}));
    EXPECT_EQ(static_cast<kv::Label*>(m.find("Empty"))->text(), "Aucun message.");
    EXPECT_EQ(static_cast<kv::Label*>(m.find("Title"))->text(), "Messages");
}

TEST(MessagesApp, OpeningAThreadLowersTheBadgeAndBackStepsOutInThree) {
    MessagesRig m;
    m.store().ensure_tips();
    m.store().add_line("Awa", "Je suis devant la pharmacie.");
    m.store().add_line("Paul", "Vous arrivez ?");
    EXPECT_EQ(m.badge(), 2) << "the tips thread never counts";
    ASSERT_TRUE(m.open());
    // The newest line comes first: Paul wrote after Awa, and the tips thread, made before both, is
    // last.
    EXPECT_EQ(m.content(), (std::vector<std::string>{"Title", "Thread_t_paul", "Thread_t_awa", "Thread_t_tips"}));
    EXPECT_TRUE(m.dot_lit("t_awa"));
    EXPECT_FALSE(m.dot_lit("t_tips"));
    EXPECT_EQ(static_cast<kv::Label*>(kv::Control::find(m.find("Thread_t_awa"), "**/LastLine"))->text(),
              "Je suis devant la pharmacie.");

    m.press("Open_t_awa");
    EXPECT_EQ(m.app->screen_name, MessagesApp::SCREEN_THREAD);
    // The store is told which thread is showing, and the step back to the list has to undo that.
    EXPECT_EQ(m.store().open_id(), "t_awa");
    EXPECT_EQ(m.badge(), 1);
    EXPECT_EQ(m.content(), (std::vector<std::string>{"ThreadHeader", "Bubbles"}));

    EXPECT_TRUE(m.rig.phone().back());
    m.frames();
    EXPECT_EQ(m.rig.phone().current_app(), MessagesApp::APP_ID);
    EXPECT_EQ(m.app->screen_name, MessagesApp::SCREEN_LIST);
    EXPECT_EQ(m.store().open_id(), "");
    EXPECT_FALSE(m.dot_lit("t_awa"));
    EXPECT_TRUE(m.dot_lit("t_paul"));
    // The second step leaves the app for the home page with the phone still open; the third closes
    // the phone.
    EXPECT_TRUE(m.rig.phone().back());
    EXPECT_EQ(m.rig.phone().current_app(), "");
    EXPECT_TRUE(m.rig.phone().back());
    EXPECT_EQ(m.rig.phone().state(), PhoneState::CLOSED);
}

TEST(MessagesApp, ALineArrivingWhileItsThreadShowsIsReadAndScrolledIntoView) {
    MessagesRig m;
    // These take the names Bubble_0 to Bubble_11, so the line that arrives later is Bubble_12.
    // There are enough of them to overflow the view, which the check on max_scroll confirms.
    for (int i = 0; i < 12; ++i)
        m.store().add_line("Awa", "Ligne " + std::to_string(i));
    m.store().add_line("Paul", "Bonsoir");
    ASSERT_TRUE(m.open({{"thread", "t_awa"}}));
    m.store().add_line("Awa", "J'attends devant.");
    m.frames();
    EXPECT_EQ(m.store().get_thread("t_awa").unread, 0);
    auto* last = dynamic_cast<kv::Label*>(kv::Control::find(m.find("Bubble_12"), "**/Text"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), "J'attends devant.");
    auto* scroll = dynamic_cast<kv::ScrollContainer*>(m.find("MessagesScroll"));
    ASSERT_NE(scroll, nullptr);
    // With nothing to scroll, both values compared below would be 0 and the check would pass
    // without showing anything.
    ASSERT_GT(scroll->max_scroll(), 0.f);
    EXPECT_NEAR(scroll->scroll(), scroll->max_scroll(), 1.f);

    // On the list, a line moves its thread to the top with its dot lit.
    m.rig.phone().back();
    m.frames();
    // Until now Awa's thread is the newest, as her last line came after Paul's "Bonsoir", so
    // finding Paul on top shows that the row really moved.
    m.store().add_line("Paul", "Je suis là.");
    m.frames();
    EXPECT_EQ(m.content(), (std::vector<std::string>{"Title", "Thread_t_paul", "Thread_t_awa"}));
    EXPECT_TRUE(m.dot_lit("t_paul"));
    EXPECT_FALSE(m.dot_lit("t_awa"));
}

TEST(MessagesApp, TheTipsReplyAnswersInTheThreadAndTakesTheButtonsAway) {
    MessagesRig m;
    m.store().ensure_tips();
    ASSERT_TRUE(m.open({{"thread", ThreadStore::TIPS_ID}}));
    ASSERT_NE(m.button("Reply_yes"), nullptr);
    ASSERT_NE(m.button("Reply_later"), nullptr);
    EXPECT_EQ(m.button("Reply_yes")->text(), "Oui");
    m.press("Reply_yes");
    // The opening tip, the driver's "Oui" (Bubble_1) and at least one line in answer make three.
    // How many lines the answer has is left open.
    EXPECT_GE(m.store().get_thread(ThreadStore::TIPS_ID).bubbles.size(), 3u);
    EXPECT_EQ(m.find("Replies"), nullptr);
    EXPECT_EQ(m.button("Reply_later"), nullptr);
    auto* mine = dynamic_cast<kv::Label*>(kv::Control::find(m.find("Bubble_1"), "**/Text"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->text(), "Oui");
}

TEST(MessagesApp, LinksShowAThreadTheListOrNothingNew) {
    MessagesRig m;
    m.store().add_line("Awa", "Bonsoir");
    struct Case {
        PhoneApp::Route route;
        const char* screen; // after the link, from a shown thread t_awa
    };
    // An id that names no thread falls back to the list, while a route without a "thread" key
    // leaves the shown thread in place.
    const Case cases[] = {
        {{{"thread", "t_nobody"}}, MessagesApp::SCREEN_LIST},
        {{{"thread", ""}}, MessagesApp::SCREEN_THREAD},
        {{{"screen", "ride"}}, MessagesApp::SCREEN_THREAD},
        {{{"thread", "t_awa"}}, MessagesApp::SCREEN_THREAD},
    };
    for (const Case& c : cases) {
        // Every case starts again from the shown thread, because the first one leaves the app on
        // the list.
        ASSERT_TRUE(m.open({{"thread", "t_awa"}}));
        ASSERT_EQ(m.app->thread_id, "t_awa");
        m.open(c.route);
        EXPECT_EQ(m.app->screen_name, c.screen) << m.app->thread_id;
        EXPECT_EQ(m.find("ThreadHeader") != nullptr, std::string(c.screen) == MessagesApp::SCREEN_THREAD);
    }
}

TEST(MessagesApp, AShownThreadThatIsEvictedTurnsTheViewIntoTheList) {
    MessagesRig m;
    m.store().ensure_tips();
    m.store().add_line("Awa", "Bonsoir");
    // Tips, Awa and p0 to p7 make ten threads, so "Nouveau" is one too many and a thread has to
    // go. The tips thread is older than Awa's but stays: with only hers gone, ten rows remain.
    for (int i = 0; i < 8; ++i)
        m.store().add_line("p" + std::to_string(i), "salut");
    ASSERT_TRUE(m.open({{"thread", "t_awa"}})); // the oldest passenger, and read
    m.store().add_line("Nouveau", "Bonsoir");
    m.frames();
    EXPECT_FALSE(m.store().has_thread("t_awa"));
    EXPECT_EQ(m.app->screen_name, MessagesApp::SCREEN_LIST);
    EXPECT_EQ(m.content().size(), 11u); // the title and ten rows
}

TEST(MessagesApp, BubblesAreAsWideAsTheirTextUpToTheirShare) {
    MessagesRig m;
    const std::string short_line = "Oui";
    std::string long_line;
    for (int i = 0; i < 40; ++i)
        long_line += "mot ";
    m.store().add_line("Awa", short_line);
    m.store().add_line("Awa", long_line, ThreadStore::FROM_ME);
    ASSERT_TRUE(m.open({{"thread", "t_awa"}}));
    const Tokens& tokens = m.screen->shell->tokens();
    const float inner = m.screen->shell->app_area_size().x - 2.f * std::round(float(tokens.space("lg")));
    // The page loses its "lg" margin on both sides, a bubble may take 80 % of the rest, and its
    // text loses the "md" padding on both sides. With an area 360 wide, lg 16 and md 12, that
    // would be 360 - 32 = 328, then 262.4 - 24 = 238.4.
    const float most = 0.8f * inner - 2.f * std::round(float(tokens.space("md")));
    const auto font = UiFonts::for_role("body");
    ASSERT_NE(font, nullptr);
    // Rounded up with 2 to spare, since a label even a fraction narrower than its text would wrap
    // it.
    const float short_w = std::ceil(float(font->measure(short_line, tokens.font_size("body")))) + 2.f;
    // If the short line reached the limit too, the test couldn't tell a width taken from the text
    // from one that was capped.
    ASSERT_LT(short_w, most);

    auto* first = kv::Control::find(m.find("Bubble_0"), "**/Text");
    auto* second = kv::Control::find(m.find("Bubble_1"), "**/Text");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(first->custom_minimum_size().x, short_w);
    EXPECT_NEAR(second->custom_minimum_size().x, most, 0.01f);
    EXPECT_GT(second->size().y, 2.f * first->size().y) << "the long line wraps";
    // The other party's bubble at the left of its row, the driver's at the right.
    kv::Control* row0 = m.find("BubbleRow_0");
    kv::Control* row1 = m.find("BubbleRow_1");
    EXPECT_NEAR(m.find("Bubble_0")->global_position().x, row0->global_position().x, 0.5f);
    // Position plus width gives the right edges, which have to meet; half a unit is left for
    // rounding.
    EXPECT_NEAR(m.find("Bubble_1")->global_position().x + m.find("Bubble_1")->size().x,
                row1->global_position().x + row1->size().x, 0.5f);
}

} // namespace
} // namespace korvane::test
