// PhoneModel: the state record. Writing it reads the model, its notification centre and the
// hub's message threads and map state; reading it checks every value's type and range and
// keeps what is usable.
#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/map/map_state.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/thread_store.h"

namespace korvane {

namespace {

using kv::Json;

// These two words are stored in saved records. Changing "urgent" would make existing urgent
// records read back as normal.
constexpr const char* URGENT = "urgent";
constexpr const char* NORMAL = "normal";

// Null when there is no hub or its map state is of another type; export and import both allow for
// that.
MapState* hub_map_state() {
    Ui* hub = Ui::instance();
    return hub != nullptr ? dynamic_cast<MapState*>(hub->map_state.get()) : nullptr;
}

// A member read as text; `fallback` when it is absent.
std::string text_member(const Json& obj, std::string_view key, const std::string& fallback) {
    const Json* m = kv::json_member(obj, key);
    return m != nullptr ? kv::json_to_text(*m) : fallback;
}

// Builds the JSON form of one notification. Its keys must match those read in notification_of(),
// where a key that is not found silently takes its default.
Json notification_record(const PhoneNotification& n) {
    Json lines = Json::array();
    for (const std::string& line : n.lines)
        lines.push_back(line);
    // JSON has no NaN or infinity, so such a time is stored as 0.
    const double t = std::isfinite(n.created_s) ? n.created_s : 0.0;
    // Times are rounded to a thousandth: 12.34567 is scaled to 12345.67, rounded to 12346 and
    // stored as 12.346.
    return Json{{"id", n.id},
                {"app", n.app_id},
                {"kind", n.kind},
                {"title", n.title},
                {"lines", std::move(lines)},
                {"priority", n.urgent() ? URGENT : NORMAL},
                {"result", n.result},
                {"time_s", std::round(t * PhoneModel::SAVED_TIME_SCALE) / PhoneModel::SAVED_TIME_SCALE}};
}

// Accepts any object: each missing member gets a default, so one incomplete record does not stop
// the import. Whether the app is registered is checked by the caller.
NotificationRef notification_of(const Json& d) {
    auto n = std::make_shared<PhoneNotification>();
    // An id outside the 64-bit range (or not whole) is not cast: the centre gives a new one.
    n->id = kv::json_get_int(d, "id", 0);
    n->app_id = text_member(d, "app", "");
    n->kind = text_member(d, "kind", "info");
    n->title = text_member(d, "title", "");
    if (const Json* lines = kv::json_array(d, "lines"))
        for (const Json& line : *lines) {
            // Extra lines are cut off at the limit and the rest of the notification is kept.
            if (n->lines.size() >= size_t(PhoneNotification::MAX_LINES)) break;
            n->lines.push_back(kv::json_to_text(line));
        }
    // Any word other than "urgent" is read as normal, so an unknown priority cannot raise an
    // alert.
    n->priority = text_member(d, "priority", NORMAL) == URGENT ? PhoneNotification::Priority::URGENT
                                                               : PhoneNotification::Priority::NORMAL;
    n->result = text_member(d, "result", "");
    // The record holds ended notifications, so one without a result is taken as dismissed.
    if (n->result.empty()) n->result = NotificationCenter::DISMISSED;
    n->created_s = kv::json_get_number(d, "time_s", 0.0);
    return n;
}

} // namespace

Json PhoneModel::export_state() const {
    Json history = Json::array();
    // Live notifications are left out, since they have not ended and are not history yet. Without
    // a centre the list is empty.
    if (const NotificationCenter* centre = notification_center())
        for (const NotificationRef& n : centre->history())
            if (n && !n->live()) history.push_back(notification_record(*n));
    Json badges = Json::object();
    for (const auto& [app_id, count] : badges_)
        if (count > 0) badges[app_id] = count;
    const MapState* map = hub_map_state();
    const ThreadStore* threads = ThreadStore::of_hub();
    // Missing threads or map state are written as an empty array or object, so the keys are
    // present in each record.
    return Json{{"version", EXPORT_VERSION},
                {"apps", {{"order", order_}, {"last_app", last_app_}, {"recents", recents_}}},
                {"badges", std::move(badges)},
                {"history", std::move(history)},
                {"threads", threads != nullptr ? threads->export_threads() : Json::array()},
                {"map", map != nullptr ? map->export_record() : Json::object()},
                {"clock", {{"source", "session"}}}};
}

// Everything the model keeps is first read into locals and checked, and the members are replaced
// together near the end. A rejected version therefore leaves the phone as it was. The stored
// values are replaced, not merged, so apps must be registered before the call or their entries are
// dropped.
bool PhoneModel::import_state(const Json& d) {
    // The version is a number, whole or real, equal to 1: the text "1" or true is not.
    const Json* version = kv::json_member(d, "version");
    if (version == nullptr || !version->is_number() || version->get<double>() != double(EXPORT_VERSION)) return false;

    // Stands in for a missing "apps" object. The lookups then find nothing, and recents and last
    // app end up empty instead of keeping their old values.
    static const Json EMPTY = Json::object();
    const Json* apps_entry = kv::json_object(d, "apps");
    const Json& apps = apps_entry != nullptr ? *apps_entry : EMPTY;
    std::vector<std::string> recents;
    if (const Json* list = kv::json_array(apps, "recents"))
        for (const Json& item : *list) {
            const std::string app_id = kv::json_to_text(item);
            if (apps_.count(app_id) == 0) {
                kv::log_warning(kv::str_format("PhoneModel.import_state: recent app '%s' is not registered, skipped",
                                               app_id.c_str()));
                continue;
            }
            // Skips rather than ends the loop, so unregistered ids further down the list still get
            // their warning.
            if (recents.size() >= size_t(UiTunables::RECENTS_MAX)) continue;
            // A repeated id keeps its first, most recent place: ["map", "wallet", "map"] becomes
            // ["map", "wallet"].
            if (std::find(recents.begin(), recents.end(), app_id) == recents.end()) recents.push_back(app_id);
        }
    std::string last_app = text_member(apps, "last_app", "");
    if (!last_app.empty() && apps_.count(last_app) == 0) {
        kv::log_warning(
            kv::str_format("PhoneModel.import_state: last app '%s' is not registered, dropped", last_app.c_str()));
        last_app.clear();
    }

    std::map<std::string, int> badges;
    if (const Json* counts = kv::json_object(d, "badges"))
        for (const auto& [app_id, value] : counts->items()) {
            if (apps_.count(app_id) == 0) {
                kv::log_warning(kv::str_format("PhoneModel.import_state: badge of '%s' is not registered, skipped",
                                               app_id.c_str()));
                continue;
            }
            // A count beyond what a badge holds is refused rather than wrapped.
            const int64_t count = kv::json_int(value, 0);
            // Zero and negative counts are not stored, which keeps has_badge() true only for real
            // badges. A count of 3000000000 is above INT_MAX (2147483647) and is dropped.
            if (count > 0 && count <= INT_MAX) badges[app_id] = int(count);
        }

    std::vector<NotificationRef> history;
    if (const Json* list = kv::json_array(d, "history"))
        for (const Json& item : *list) {
            if (!item.is_object()) continue;
            NotificationRef n = notification_of(item);
            // A record with no app id is kept; only one naming an unregistered app is skipped.
            if (!n->app_id.empty() && apps_.count(n->app_id) == 0) {
                kv::log_warning(kv::str_format(
                    "PhoneModel.import_state: history record of '%s' is not registered, skipped", n->app_id.c_str()));
                continue;
            }
            history.push_back(std::move(n));
        }
    // Keeps the end of the list. With a limit of 50, a list of 53 loses its first 3 entries. The
    // size test must come first, as the subtraction would otherwise point before the beginning.
    if (history.size() > size_t(UiTunables::HISTORY_MAX))
        history.erase(history.begin(), history.end() - UiTunables::HISTORY_MAX);

    recents_ = std::move(recents);
    last_app_ = std::move(last_app);
    badges_ = std::move(badges);
    // Runs even for an empty list, so a record without history clears the centre's, unlike threads
    // and map below.
    if (NotificationCenter* centre = notification_center()) centre->restore_history(history);
    // Threads and map are handed over only if the record has them in the right JSON type;
    // otherwise the stores keep what they hold.
    if (const Json* threads = kv::json_array(d, "threads"))
        if (ThreadStore* store = ThreadStore::of_hub()) store->import_threads(*threads);
    if (const Json* map = kv::json_object(d, "map"))
        if (MapState* state = hub_map_state()) state->import_record(*map);
    return true;
}

} // namespace korvane
