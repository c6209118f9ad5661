// What the sweep reads off the screens: the visible texts of an interface, and the fourteen
// facts that must be among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_label.h"
#include "engine/ui/v_box.h"
#include "src/harness/sweep_facts.h"
#include "src/harness/ui_scan.h"

namespace korvane {
namespace {

// Written as escapes because both look like a plain space in an editor. French typography puts
// such spaces between digit groups and before units and marks such as "!" and ":".
const std::string NBSP = "\u00a0", NNBSP = "\u202f";

// Texts come back in tree order, parents before children and siblings as added. Markup is stripped
// from rich text, and a label with an empty text adds no entry.
TEST(UiScan, ListsTheWholeTextOfEveryVisibleLabelRichLabelAndButton) {
    kv::Node root("Root");
    auto* box = root.add_new_child<kv::VBox>("Box");
    box->add_new_child<kv::Label>("Earnings", "1" + NBSP + "650" + NBSP + "FCFA");
    box->add_new_child<kv::RichLabel>("Rich", "[b]Rue[/b] Joss");
    box->add_new_child<kv::Button>("Accept", "Accepter");
    box->add_new_child<kv::Label>("Empty", "");
    auto* hidden = box->add_new_child<kv::VBox>("Hidden");
    hidden->add_new_child<kv::Label>("Inside", "not shown");
    // Only the box is hidden, not the label in it: visibility has to be judged through the
    // ancestors, or "not shown" would be listed.
    hidden->hide();
    auto* plain_node = root.add_new_child<kv::Node>("Layer"); // not a control: walked through
    plain_node->add_new_child<kv::Label>("Deep", "12:34");
    EXPECT_EQ(UiScan::visible_texts(&root),
              (std::vector<std::string>{"1" + NBSP + "650" + NBSP + "FCFA", "Rue Joss", "Accepter", "12:34"}));
    EXPECT_TRUE(UiScan::visible_texts(nullptr).empty());
}

// These facts are recognised by the shape of the whole text, so each accepted form is paired with
// near misses that a looser search would let through.
TEST(SweepFacts, TheShapedFactsTakeTheirTextsAndRefuseLookalikes) {
    struct Case {
        bool (*test)(const std::string&);
        std::string text;
        bool holds;
    };
    // A rating is one digit with at most one decimal, which refuses 45 and 4,55. A timer needs two
    // digits of seconds and at most two of minutes, and takes "Service" in front but not "Fin".
    // Guidance must end in a distance after the middle dot: the street name may be absent, as may
    // the space before the unit, but words after the distance refuse it.
    const Case cases[] = {
        {SweepFacts::is_earnings, "1 650 FCFA", true},
        {SweepFacts::is_earnings, "1" + NBSP + "650" + NBSP + "FCFA", true}, // French typography
        {SweepFacts::is_earnings, "2 850" + NNBSP + "FCFA", true},
        {SweepFacts::is_earnings, "1650FCFA", false},
        {SweepFacts::is_earnings, "FCFA 1650", false},
        {SweepFacts::is_rating, "4", true},
        {SweepFacts::is_rating, "4,5", true},
        {SweepFacts::is_rating, "4.5 ★", true},
        {SweepFacts::is_rating, "4,5x", false},
        {SweepFacts::is_rating, "45", false},
        {SweepFacts::is_rating, "4,55", false},
        {SweepFacts::is_timer, "12:34", true},
        {SweepFacts::is_timer, "Service 2:05", true},
        {SweepFacts::is_timer, "123:45", false},
        {SweepFacts::is_timer, "12:3", false},
        {SweepFacts::is_timer, "Fin 12:34", false},
        {SweepFacts::is_guidance, "Rue Joss \u00b7 400" + NBSP + "m", true},
        {SweepFacts::is_guidance, "Tout droit \u00b7 1,2 km", true},
        {SweepFacts::is_guidance, "\u00b7 20m", true},
        {SweepFacts::is_guidance, "\u00b7 400 m à droite", false},
        {SweepFacts::is_guidance, "400 m", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.test(c.text), c.holds) << c.text;
}

// The check runs from both ends: nothing seen leaves each name missing, and one text per fact
// leaves none.
TEST(SweepFacts, EveryFactIsMissingUntilAScreenShowsIt) {
    EXPECT_EQ(SweepFacts::missing({}).size(), std::size(SweepFacts::NAMES));
    // One text for each of the fourteen facts. A fact added to NAMES needs a text here too, or the
    // check below reports it as missing.
    const std::vector<std::string> seen = {
        "1" + NBSP + "650" + NBSP + "FCFA",
        "4,5",
        "Service 12:34",
        "Rue Joss \u00b7 400" + NBSP + "m",
        "Boulevard de la Liberté",
        "M" + NBSP + ": carte",
        "R" + NBSP + ": remettre la voiture sur la route",
        "Attente payante \u00b7 150" + NBSP + "FCFA",
        "Encaisser les espèces",
        "Frais d'annulation",
        "Espèces encaissées",
        "Repère atteint",
        "Salut chef" + NBSP + "! Tu veux un petit rappel des commandes" + NBSP + "?",
        "Dernière course",
    };
    EXPECT_TRUE(SweepFacts::missing(seen).empty()) << ::testing::PrintToString(SweepFacts::missing(seen));
    // Each text brings its own fact: without the greeting only the tips are missing, and a
    // greeting cut short of its "!" does not count.
    std::vector<std::string> cut = seen;
    // The greeting sits at index 12, counted from zero; a text inserted above it would make this
    // line cut a different fact. Comparing the whole result also shows that no other fact depended
    // on the greeting.
    cut[12] = "Salut chef";
    EXPECT_EQ(SweepFacts::missing(cut), std::vector<std::string>{"passenger lines"});
}

} // namespace
} // namespace korvane
