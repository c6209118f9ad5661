/*
 * Checks the text table behind the interface: the built-in French texts, the filling of {name}
 * slots, and tables registered at run time. Some tests walk the whole built-in table for rules a
 * translator could easily break, others pin single texts or keys. Registered keys are shared by
 * the whole process, so tests that add some use the fixture and call track with the full keys
 * after registering. The fixture takes them out again after the test.
 */
#include "src/core/strings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/log.h"

using korvane::Strings;

namespace {

// Registered texts are class-wide: every test that registers removes its keys again.
class StringsRegistry : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early. Tracked keys that are already gone do no
    // harm, since unregister_keys passes over unknown ones.
    void TearDown() override { Strings::unregister_keys(keys_); }
    // Takes full keys, prefix included, and adds to the list, so a test can call it after each
    // registration.
    void track(std::vector<std::string> keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    std::vector<std::string> keys_;
};

struct GivenText {
    const char* key;
    const char* text;
};

// Texts that other parts of the game quote, split or compare exactly.
const GivenText GIVEN_TEXTS[] = {
    {"menu.start", "Commencer le service"},
    {"hud.timer", "{time}"},
    {"hud.earnings", "{amount}\u00a0FCFA"},
    {"hud.speed", "{kmh}\u00a0km/h"},
    {"hud.offer.expires", "Expire dans {s}\u00a0s"},
    {"hud.offer.fare", "≈ {fare}\u00a0FCFA"},
    {"hud.offer.from", "Départ\u00a0: {street}"},
    {"hud.offer.to", "Arrivée\u00a0: {street}"},
    {"hud.to_pickup", "Rejoins {name} · {m}\u00a0m"},
    {"hud.to_dest", "Dépose {name} · {m}\u00a0m"},
    {"boarding.02", "Ça va, chef ? Direction {dest}, s'il te plaît."},
    {"boarding.08", "Chef, on peut passer vite fait par {dest} ?"},
    {"offer.from_to", "%s → %s"},
    {"offer.approach", "Approche\u00a0: %s"},
    {"offer.fare", "Course\u00a0: %s"},
    {"offer.demand", "Forte demande ×%s"},
    {"offer.trip", "%s · environ %s\u00a0min"},
    {"offer.approach_time", "Approche\u00a0: %s · %s\u00a0min"},
    {"ride.cancel_fee", "Indemnité d'annulation\u00a0: +%s"},
    {"ride.cancelled_paid", "Course annulée · +%s"},
    {"ride.seconds_left", "%d\u00a0s"},
    {"summary.cancel_fees", "Dont indemnités d'annulation\u00a0: %s"},
    {"hud.service_time", "Service {time}"},
    {"guidance.km", "{km}\u00a0km"},
    {"guidance.m", "{m}\u00a0m"},
    {"summary.distance_value", "{km}\u00a0km"},
    {"hud.notify.wait_free", "Attente gratuite · {s}\u00a0s"},
    {"hud.notify.wait_paid", "Attente payante · {amount}"},
    {"hud.notify.message", "Message de {name}"},
    {"hud.offer.line_approach", "Approche {dist}"},
    {"hud.offer.line_trip", "{dist} · {min}\u00a0min"},
    {"phone.status.battery", "{pct}\u00a0%"},
    {"phone.locked", "Se débloque\u00a0: {hint}"},
    {"app.courses.rides.other", "{n} courses aujourd'hui"},
    {"app.courses.zone_hint", "Forte demande près de toi\u00a0: {district}"},
    {"app.courses.offer.fee", "Frais d'approche\u00a0: {amount}"},
    {"app.courses.ride.pickup", "Rejoins {name}"},
    {"app.courses.ride.dest", "Dépose {name}"},
    {"app.courses.ride.remaining", "Il reste {dist}"},
    {"app.courses.ride.fare", "Course\u00a0: {amount}"},
    {"app.courses.ride.waiting", "{name} arrive…"},
    {"controls.hint.drive", "Conduire\u00a0: {keys}"},
    {"controls.hint.handbrake", "Frein à main\u00a0: {key}"},
    {"controls.hint.horn", "Klaxon\u00a0: {key}"},
    {"controls.hint.recover", "Redresser\u00a0: {key}"},
    {"controls.hint.accept", "Accepter\u00a0: {key}"},
    {"controls.hint.decline", "Refuser\u00a0: {key}"},
    {"controls.hint.phone", "Téléphone\u00a0: {key}"},
    {"controls.hint.map", "Carte\u00a0: {key}"},
    {"controls.hint.recents", "Dernière appli\u00a0: {key}"},
    {"settings.about.version", "Version {version}"},
    {"controls.conflict", "Cette touche sert déjà à «\u00a0{action}\u00a0»."},
    {"street.h.0", "Rue des Flamboyants"},
    {"street.h.1", "Avenue des Manguiers"},
    {"street.h.2", "Rue du Marché"},
    {"street.h.3", "Boulevard du Wouri"},
    {"street.h.4", "Rue des Palmiers"},
    {"street.h.5", "Rue du Carrefour"},
    {"street.h.6", "Avenue de l'Espoir"},
    {"street.h.7", "Rue des Bananiers"},
    {"street.h.8", "Rue du Port"},
    {"street.v.0", "Rue des Hibiscus"},
    {"street.v.1", "Avenue des Cocotiers"},
    {"street.v.2", "Rue de la Paix"},
    {"street.v.3", "Boulevard de l'Unité"},
    {"street.v.4", "Rue des Bambous"},
    {"street.v.5", "Rue du Soleil"},
    {"street.v.6", "Avenue des Frangipaniers"},
    {"street.v.7", "Rue des Papayers"},
    {"street.v.8", "Rue de la Rivière"},
    {"street.ring", "Rond-point central"},
    {"credits.map_data", "Données cartographiques © contributeurs OpenStreetMap, licence ODbL."},
    {"settings.about.fonts", "Polices\u00a0: IBM Plex Sans et IBM Plex Sans Condensed, licence SIL OFL 1.1."},
    // Compared or split by the HUD and the interface checks.
    {"hud.map_hint", "M\u00a0: carte"},
    {"hud.hint.phone", "T\u00a0: téléphone"},
    {"hud.recover_hint", "R\u00a0: remettre la voiture sur la route"},
    {"hud.notify.cash", "Encaisser les espèces"},
    {"hud.last_ride", "Dernière course"},
    {"ride.cash_done", "Espèces encaissées"},
    {"map.marker_reached", "Repère atteint"},
    {"map.hint.service_touch", "Pince\u00a0: zoom · Glisse\u00a0: déplacer"},
};

} // namespace

TEST(Strings, BuiltInTableHoldsEveryKeyOnceWithTheGivenTexts) {
    // BUILTIN_COUNT has to change together with the table whenever a text is added or removed.
    EXPECT_EQ(Strings::builtin_table().size(), static_cast<size_t>(Strings::BUILTIN_COUNT));
    for (const GivenText& given : GIVEN_TEXTS) {
        // The comparison covers slot names, punctuation and no-break spaces, so renaming {m} in
        // "hud.to_pickup" fails here before a caller shows an unfilled slot.
        EXPECT_EQ(Strings::t(given.key), given.text) << given.key;
    }
}

// Callers count numbered texts up to the first missing one ("boarding.%02d" lines, star
// ratings, street-name forms): a gap would silently hide every text after it.
TEST(Strings, NumberedKeysRunWithoutGapsAndNoTextIsEmpty) {
    std::map<std::string, std::set<int>> numbered; // "boarding." -> {1, 2, ...}
    for (const auto& [key, text] : Strings::builtin_table()) {
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(key.find('.'), std::string::npos) << key << " belongs to no family";
        // Splits at the last full stop: "boarding.02" gives the family "boarding." and the number
        // 2.
        const size_t dot = key.rfind('.');
        const std::string last = key.substr(dot + 1);
        // Keys whose last part is not purely digits are skipped. "billboard.ad.1.title" is one of
        // them, so its numbering is covered by the next test and not here.
        if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) continue;
        numbered[key.substr(0, dot + 1)].insert(std::stoi(last));
    }
    // Without this check the loop below would pass on an empty map and prove nothing.
    EXPECT_FALSE(numbered.empty());
    for (const auto& [prefix, numbers] : numbered) {
        // A family may start at 0, as the street names do, or at 1, as the boarding lines do.
        EXPECT_LE(*numbers.begin(), 1) << prefix;
        // Without a gap, last - first + 1 equals the count. For {1, 2, 4} that is 4 against 3
        // entries, so the gap shows.
        EXPECT_EQ(*numbers.rbegin() - *numbers.begin() + 1, int(numbers.size())) << prefix << " has a gap";
    }
}

// Keys put together at run time are not checked by the compiler, and a misspelt one would only
// show up on screen between question marks. The loops repeat the same joining of parts, so a new
// action, option or numbered text belongs in these lists too.
TEST(Strings, KeysThatCallersBuildAllExist) {
    std::vector<std::string> keys;
    for (int i = 1; i <= 5; ++i)
        keys.push_back("result.stars." + std::to_string(i));
    // Nine names for each direction, matching the rows and columns 0..8 of the town grid.
    for (int i = 0; i <= 8; ++i) {
        keys.push_back("street.h." + std::to_string(i));
        keys.push_back("street.v." + std::to_string(i));
    }
    for (int i = 1; i <= 3; ++i) {
        keys.push_back("billboard.ad." + std::to_string(i) + ".title");
        keys.push_back("billboard.ad." + std::to_string(i) + ".line");
        // These numbers are padded to two digits, "dropoff.good.01", unlike the billboard and star
        // keys.
        keys.push_back("dropoff.good.0" + std::to_string(i));
    }
    for (const char* k : {"dropoff.ok.01", "dropoff.ok.02", "dropoff.bad.01", "dropoff.bad.02"})
        keys.push_back(k);
    for (const char* p : {"collisions", "hard_braking", "time", "accuracy"})
        keys.push_back(std::string("result.breakdown.") + p);
    for (const char* a : {"accelerate", "brake", "steer_left", "steer_right", "handbrake", "horn", "recover",
                          "accept_ride", "secondary", "pause", "open_map", "open_phone", "phone_recents", "camera"}) {
        keys.push_back(std::string("controls.action.") + a);
    }
    for (const char* o :
         {"settings.image.preset.auto", "settings.image.preset.normal", "settings.image.preset.low",
          "settings.image.preset.mobile", "settings.image.text_size.normal", "settings.image.text_size.grand",
          "settings.image.text_size.tres_grand", "settings.image.hud_density.standard",
          "settings.image.hud_density.minimal", "settings.image.touch_controls.auto",
          "settings.image.touch_controls.always", "settings.image.touch_controls.never",
          "controls.touch.steering.buttons", "controls.touch.steering.strip"}) {
        keys.push_back(o);
    }
    for (const std::string& key : keys) {
        // has_builtin is asked rather than has_key, so a table registered at run time cannot stand
        // in for a missing built-in text.
        EXPECT_TRUE(Strings::has_builtin(key)) << key;
    }
}

TEST(Strings, ColonsAndPercentTakeANoBreakSpace) {
    for (const auto& [key, text] : Strings::builtin_table()) {
        // A plain space before a colon would let a line break there and leave the colon alone at
        // the start of the next line.
        EXPECT_EQ(text.find(" :"), std::string::npos) << key << ": " << text;
        // A percent sign (not a "%s"/"%d" slot) after a space.
        for (size_t at = text.find(" %"); at != std::string::npos; at = text.find(" %", at + 1)) {
            // at is the space, at + 1 the percent sign and at + 2 the character after it. In
            // "environ %s" that is s, a slot, which passes; a text ending in "50 %" has nothing
            // there, so '\0' is used and the check fails.
            const char next = at + 2 < text.size() ? text[at + 2] : '\0';
            EXPECT_TRUE(next == 's' || next == 'd') << key << ": " << text;
        }
    }
    // rfind with position 0 can only match at the very start, so this tests how the text begins.
    EXPECT_NE(Strings::t("app.messages.tips.hello").rfind("Salut chef\u00a0!", 0), std::string::npos);
}

TEST(Strings, PlaceholdersAreFilledByName) {
    EXPECT_EQ(Strings::t("hud.to_pickup", {{"name", "Brice"}, {"m", "120"}}), "Rejoins Brice · 120\u00a0m");
    // Without arguments the slots stay visible as they are, which lets a caller fetch the raw
    // pattern and split or fill it itself.
    EXPECT_EQ(Strings::t("hud.to_pickup"), "Rejoins {name} · {m}\u00a0m");
    // A missing argument leaves its slot in place, and an argument with no slot is ignored;
    // neither is an error.
    EXPECT_EQ(Strings::t("hud.to_pickup", {{"name", "Brice"}, {"unused", "x"}}), "Rejoins Brice · {m}\u00a0m");
    // Values go in unchanged, so the decimal comma has to come from the caller.
    EXPECT_EQ(Strings::t("guidance.km", {{"km", "1,2"}}), "1,2\u00a0km");
}

TEST_F(StringsRegistry, PlaceholdersAreFilledInOnePass) {
    ASSERT_TRUE(Strings::register_table("test_fill",
                                        {{"twice", "{a}-{a}"}, {"chain", "{a}{b}"}, {"braces", "{{a}} {a {b} {}"}}));
    // The braces text shows how the scan recovers: in "{a {b}" the first brace never closes around
    // a known name, so it stays as text, and the {b} inside it is still filled.
    track({"test_fill.twice", "test_fill.chain", "test_fill.braces"});
    // A placeholder that occurs twice is replaced at both places.
    EXPECT_EQ(Strings::t("test_fill.twice", {{"a", "x"}}), "x-x");
    // A value holding a placeholder is never expanded again, whatever the argument order.
    EXPECT_EQ(Strings::t("test_fill.chain", {{"a", "{b}"}, {"b", "B"}}), "{b}B");
    // Replacing one argument after another would turn "{a}{b}" into "{a}{a}" and then "AA". A
    // single pass over the pattern keeps the inserted "{a}" as plain text.
    EXPECT_EQ(Strings::t("test_fill.chain", {{"b", "{a}"}, {"a", "A"}}), "A{a}");
    // A name given twice: the first value counts.
    EXPECT_EQ(Strings::t("test_fill.twice", {{"a", "1"}, {"a", "2"}}), "1-1");
    // Stray and unmatched braces stay as plain text.
    EXPECT_EQ(Strings::t("test_fill.braces", {{"a", "A"}, {"b", "B"}}), "{A} {a B {}");
    // Names may contain braces, and they come out exactly as given.
    EXPECT_EQ(Strings::t("hud.notify.message", {{"name", "Aïcha {x}"}}), "Message de Aïcha {x}");
}

TEST(Strings, UnknownKeyIsFramedByQuestionMarks) {
    EXPECT_EQ(Strings::t("nope.missing"), "??nope.missing??");
    // Arguments are not applied to the framed key, so the reader sees the key that was really
    // asked for.
    EXPECT_EQ(Strings::t("nope.{x}", {{"x", "y"}}), "??nope.{x}??");
    EXPECT_FALSE(Strings::has_key("nope.missing"));
    // An empty key has nothing between the two pairs of marks, which leaves four.
    EXPECT_EQ(Strings::t(""), "????");
}

TEST_F(StringsRegistry, RegisteredTableAnswersUnderItsPrefix) {
    ASSERT_TRUE(Strings::register_table("place", {{"a", "Marché Central"}}));
    track({"place.a"});
    EXPECT_TRUE(Strings::has_key("place.a"));
    EXPECT_TRUE(Strings::has("place.a"));
    // Registered keys are found by has_key and has but are kept apart from the built-in ones.
    EXPECT_FALSE(Strings::has_builtin("place.a"));
    EXPECT_EQ(Strings::t("place.a"), "Marché Central");

    // Collects log output from here on, so the refusal can be checked by its level and exact text.
    kv::LogCapture log;
    // Same keys again, with or without the trailing full stop: refused, nothing changes.
    EXPECT_FALSE(Strings::register_table("place.", {{"b", "B"}, {"a", "Autre"}}));
    EXPECT_TRUE(
        log.contains(kv::LogLevel::ERROR,
                     "Strings.register_table: duplicate key 'place.a' (nothing from this table was registered)"));
    // "b" was new and stood before the duplicate "a", yet it is absent: a table is taken whole or
    // not at all.
    EXPECT_FALSE(Strings::has_key("place.b"));
    EXPECT_EQ(Strings::t("place.a"), "Marché Central");

    // A prefix already in use can be extended by a later table, as long as its keys are new.
    ASSERT_TRUE(Strings::register_table("place.", {{"b", "B"}}));
    track({"place.b"});
    EXPECT_EQ(Strings::t("place.b"), "B");

    // With an empty prefix the key is used as it stands, without a leading full stop.
    ASSERT_TRUE(Strings::register_table("", {{"test_bare", "nu"}}));
    track({"test_bare"});
    EXPECT_EQ(Strings::t("test_bare"), "nu");
}

TEST_F(StringsRegistry, TableCollidingWithBuiltInOrItselfRegistersNothing) {
    kv::LogCapture log;
    // "test_first" alone would be acceptable; the clash of "start" with the built-in "menu.start"
    // rejects both. Nothing gets registered in this test, so there is nothing to track.
    EXPECT_FALSE(Strings::register_table("menu", {{"test_first", "x"}, {"start", "y"}}));
    EXPECT_FALSE(Strings::has_key("menu.test_first"));
    EXPECT_EQ(Strings::t("menu.start"), "Commencer le service");

    EXPECT_FALSE(Strings::register_table("test_dup", {{"a", "x"}, {"a", "y"}}));
    EXPECT_FALSE(Strings::has_key("test_dup.a"));
    // One error for each refused table, two in all.
    EXPECT_EQ(log.count(kv::LogLevel::ERROR), 2);
}

TEST_F(StringsRegistry, UnregisterRemovesOnlyRegisteredKeys) {
    ASSERT_TRUE(Strings::register_table("place", {{"a", "A"}}));
    track({"place.a"});
    // The return value counts the keys really removed: the built-in one and the one never
    // registered are passed over, which leaves 1.
    EXPECT_EQ(Strings::unregister_keys({"place.a", "menu.start", "place.never"}), 1);
    EXPECT_FALSE(Strings::has_key("place.a"));
    EXPECT_EQ(Strings::t("menu.start"), "Commencer le service");
    // Removed keys may be registered again.
    EXPECT_TRUE(Strings::register_table("place", {{"a", "A2"}}));
    // The key tracked above is the same one, so this second registration is cleaned up as well.
    EXPECT_EQ(Strings::t("place.a"), "A2");
}

TEST(Strings, PassengerNamesAreIndependentCopies) {
    const std::vector<std::string> expected = {"Aïcha",   "Brice", "Mireille", "Junior",
                                               "Estelle", "Hervé", "Prisca",   "Fabrice"};
    std::vector<std::string> first = Strings::passenger_names();
    EXPECT_EQ(first, expected);
    // Changes both the content and the size of the returned list; the next call must still give
    // the eight names in their order.
    first[0] = "Changé";
    first.pop_back();
    EXPECT_EQ(Strings::passenger_names(), expected);
}

TEST(Strings, BoardingLinesAreCountedFromOneWithoutGaps) {
    EXPECT_EQ(Strings::count_boarding_lines(), 8);
    // Line numbers start at 1 and are padded to two digits, so the keys match the "boarding.01"
    // form of the table.
    EXPECT_EQ(Strings::boarding_key(1), "boarding.01");
    EXPECT_EQ(Strings::boarding_key(8), "boarding.08");
    // The first missing number is what ends the count, so there must be no ninth line while the
    // count says 8.
    EXPECT_FALSE(Strings::has_builtin(Strings::boarding_key(9)));
}
