// UiScreenSet: the tables that say what each named node of the screens is for the layout
// checks: a kind and, for some, the group its subtree forms. A name in no table is a panel of
// its nearest classified ancestor's group.

#include "src/harness/ui_screen_set.h"

#include "src/ui/cards/notification_stack.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/menus/pause_overlay.h"

namespace korvane {

namespace {

// Gives each listed name the same kind. The assignment overwrites, so within one table the last
// entry written for a name wins.
void put(UiScreenSet::KindTable& table, std::initializer_list<const char*> names, const char* what) {
    for (const char* name : names)
        table[name] = what;
}

// These are ids, not node names: menu_kinds puts two prefixes on each, so "quick" yields both
// "Entry_quick" and "DescBox_quick". An entry whose id is not listed gets no row from that loop.
constexpr std::array<const char*, 8> MENU_ENTRY_IDS = {"start", "quick",   "free",  "settings",
                                                       "quit",  "service", "shift", "back"};
// Unlike the menu ids, these are the node names themselves and enter the HUD table without a
// prefix.
constexpr std::array<const char*, 12> TOUCH_IDS = {"steer_left", "steer_right", "steer", "gas",    "brake", "handbrake",
                                                   "horn",       "phone",       "map",   "camera", "pause", "recover"};

} // namespace

UiScreenSet::KindTable UiScreenSet::hud_kinds() {
    KindTable t;
    put(t,
        {"Root", "Backdrop", "SafeFrame", "Stack", "EdgeStripLeft", "EdgeStripRight", "NotificationStack",
         "TouchControls"},
        "backdrop");
    for (const char* slot : HudLayout::SLOTS)
        t[slot] = "backdrop";
    // Covers indices 0 to 5. A stack slot named for a higher index would be in no table and so
    // count as a panel of its ancestor's group.
    for (int i = 0; i < 6; ++i)
        t[NotificationStack::slot_name(i)] = "backdrop";
    // Shares its group with GuidanceStrip but not its kind: this one is backdrop, the strip is
    // hud.
    t["Guidance"] = "backdrop group:guidance";
    t["ResultCard"] = "backdrop group:result";
    t["SpeedBlock"] = "hud group:speed";
    t["StatusLine"] = "hud group:status";
    t["TagStack"] = "hud group:tag";
    t["MapHint"] = "hud group:hint";
    t["MinimapDisc"] = "hud group:minimap";
    t["GuidanceStrip"] = "hud group:guidance";
    t["RecoverHint"] = "hud group:recover";
    t["PhoneChip"] = "hud group:phone_chip";
    t["NotificationCard"] = "notification group:notification";
    t["RideCard"] = "notification group:offer";
    t["ChoiceCard"] = "notification group:choice";
    t["PhoneOverlay"] = "phone group:phone";
    for (const char* id : TOUCH_IDS)
        t[id] = "control group:touch";
    return t;
}

UiScreenSet::KindTable UiScreenSet::settings_kinds() {
    KindTable t;
    put(t, {"SettingsScreen", "Center", "Column", "Header", "Body", "Pages", "PagesScroll", "Footer"}, "backdrop");
    t["Content"] = "panel group:content";
    return t;
}

UiScreenSet::KindTable UiScreenSet::menu_kinds() {
    KindTable t;
    put(t, {"Menu", "Fade", "Names", "List", "SpacerAbove", "SpacerBelow", "AccentBar", "BodyBox"}, "backdrop");
    for (const char* id : MENU_ENTRY_IDS) {
        t[std::string("Entry_") + id] = "target group:entries";
        t[std::string("DescBox_") + id] = "backdrop";
    }
    return t;
}

UiScreenSet::KindTable UiScreenSet::pause_kinds() {
    KindTable t;
    put(t, {"Pause", "HeaderGap", "Fade", "List", "AccentBar", "BodyBox"}, "backdrop");
    for (const char* id : PauseOverlay::ENTRY_IDS)
        t[std::string("Entry_") + id] = "target group:entries";
    return t;
}

UiScreenSet::KindTable UiScreenSet::summary_kinds() {
    KindTable t;
    put(t, {"Summary", "Columns", "Left", "ColumnGap", "Right", "ButtonsGap", "Buttons", "Fade"}, "backdrop");
    t["HeadlineScroll"] = "panel group:headline";
    t["RideScroll"] = "panel group:rides";
    t["ReplayButton"] = "target group:buttons";
    t["MenuButton"] = "target group:buttons";
    return t;
}

// A range insert keeps the value already present, the reverse of put, so the order of this list
// settles a clash: the HUD table wins over all the others and the summary table over none. Fade,
// for example, is in the menu, pause and summary tables, harmlessly, because it is backdrop in all
// three. A name added to two tables with different kinds would silently lose the later one.
UiScreenSet::KindTable UiScreenSet::all_kinds() {
    KindTable all;
    for (const KindTable& t : {hud_kinds(), settings_kinds(), menu_kinds(), pause_kinds(), summary_kinds()})
        all.insert(t.begin(), t.end());
    return all;
}

} // namespace korvane
