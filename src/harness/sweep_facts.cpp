/*
 * Checks a list of interface texts for the facts a sweep must have read. The tests for a single
 * text are lifted by any() into tests over the whole list, checks() pairs those with their names,
 * and missing() runs them in turn and collects the names that failed. The regular expressions are
 * static inside their functions, so each is built once, on first use.
 */
#include "src/harness/sweep_facts.h"

#include <algorithm>
#include <regex>

#include "engine/core/utf8.h"
#include "src/core/strings.h"
#include "src/ui/hud/hud.h"

namespace korvane {

namespace {

// A plain space, a no-break space or a narrow no-break space (UTF-8).
const std::string SPACE = "(?: |\xC2\xA0|\xE2\x80\xAF)";

// An empty part counts as not found. find() would report it in every text, so a table text cut
// down to nothing would otherwise pass its check.
bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// The part of a table text after its "X : " label (the colon after a plain or no-break space).
std::string after_colon(const std::string& text) {
    // Only the colon and the plain space after it are sought, so the kind of space before the
    // colon does not matter: "X : abc" gives "abc". A text without a label comes back whole.
    const size_t at = text.find(": ");
    return at == std::string::npos ? text : text.substr(at + 2);
}

// The part of a table text before " · ".
std::string before_dot(const std::string& text) {
    // The bytes C2 B7 are the middle dot in UTF-8. The text is cut at the first one that has a
    // plain space on both sides.
    const size_t at = text.find(" \xC2\xB7 ");
    return at == std::string::npos ? text : text.substr(0, at);
}

// The returned check owns its test. An empty list satisfies no check, so missing() then returns
// all the names.
SweepFacts::Check any(std::function<bool(const std::string&)> test) {
    return [test = std::move(test)](const std::vector<std::string>& texts) {
        return std::any_of(texts.begin(), texts.end(), test);
    };
}

} // namespace

bool SweepFacts::is_earnings(const std::string& text) {
    // SPACE is a group of alternatives because the no-break spaces take several bytes, which a
    // bracket class would match one by one. The pattern is tied to the end only: "1 500 FCFA"
    // passes, "FCFA 300" does not.
    static const std::regex re(SPACE + "FCFA$");
    return std::regex_search(text, re);
}

bool SweepFacts::is_rating(const std::string& text) {
    // A lone digit, a whole "4,8", or such a number at the start with more text behind it, as in
    // "4,8 / 5". The lookahead refuses a further digit or letter, so "4,85" fails, and so does
    // "12".
    static const std::regex re("^[0-9]$|^[0-9],[0-9]$|^[0-9][,.][0-9](?![A-Za-z0-9_])");
    return std::regex_search(text, re);
}

bool SweepFacts::is_timer(const std::string& text) {
    // Tied at both ends: "3:45" and "Service 12:30" pass, "1:02:03" does not.
    static const std::regex re("^(?:Service )?[0-9]{1,2}:[0-9]{2}$");
    return std::regex_search(text, re);
}

bool SweepFacts::is_guidance(const std::string& text) {
    // The distance must close the text, after a middle dot and a plain space: "Rue X · 350 m" or
    // "· 1,2 km". The space before the unit may be left out.
    static const std::regex re("\xC2\xB7 [0-9]+(?:[,.][0-9])?" + SPACE + "?(?:m|km)$");
    return std::regex_search(text, re);
}

std::vector<std::pair<std::string, SweepFacts::Check>> SweepFacts::checks() {
    return {
        {"earnings", any(is_earnings)},
        {"rating", any(is_rating)},
        {"timer", any(is_timer)},
        {"guidance", any(is_guidance)},
        {"street", any([](const std::string& s) {
             return contains(s, "Rue") || contains(s, "Avenue") || contains(s, "Boulevard") || contains(s, "Carrefour");
         })},
        {"map hint", any([](const std::string& s) { return contains(s, after_colon(Strings::t("hud.map_hint"))); })},
        {"recover hint", any([](const std::string& s) { return s == Strings::t("hud.recover_hint"); })},
        {"waiting bar", any([](const std::string& s) {
             // Only the part before the dot is looked for, so what follows it on screen may differ
             // from the table.
             return contains(s, before_dot(Strings::t("hud.notify.wait_free"))) ||
                    contains(s, before_dot(Strings::t("hud.notify.wait_paid")));
         })},
        {"cash prompt", any([](const std::string& s) { return s == Strings::t("hud.notify.cash"); })},
        {"fee toast", any([](const std::string& s) {
             static const std::regex fee("300" + SPACE + "FCFA");
             return std::regex_search(s, fee) || contains(s, "Frais");
         })},
        {"cash toast", any([](const std::string& s) { return s == Hud::cash_toast_text(); })},
        {"marker reached", any([](const std::string& s) { return s == Strings::t("map.marker_reached"); })},
        {"passenger lines", any([](const std::string& s) {
             // The start of the greeting is enough, so a text that is cut or goes on differently
             // after it still counts.
             return contains(s, kv::utf8_prefix(Strings::t("app.messages.tips.hello"), 12));
         })},
        {"last ride", any([](const std::string& s) { return s == Strings::t("hud.last_ride"); })},
    };
}

std::vector<std::string> SweepFacts::missing(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    // Each check sees the whole list, so one text can satisfy several facts.
    for (const auto& [name, check] : checks())
        if (!check(texts)) out.push_back(name);
    return out;
}

} // namespace korvane
