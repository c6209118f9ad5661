/*
 * Watches an unattended game session and turns it into printed result lines and an exit code.
 * Signals of the game state collect the rides as they are accepted, boarded and completed; when
 * the session ends, they are compared with its summary and a result or a failure is printed.
 * Meanwhile the physics step checks a limit in simulated time and the frame step one in real time,
 * so a session that hangs is ended too. `finished_` marks that the outcome is being settled and
 * silences these watchdogs, while `verdict_printed_` marks that the line is out.
 */
#include "src/app/autopilot_check.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_label.h"
#include "src/core/game_state.h"
#include "src/core/ride_offer.h"

namespace korvane {

namespace {

// One reader serves the whole process, since brand_line() is static and has no object to ask. It
// starts out as interface_text.
AutopilotCheck::TextReader& text_reader() {
    static AutopilotCheck::TextReader reader = AutopilotCheck::interface_text;
    return reader;
}

// Rounds halves away from zero, so 1234.5 becomes 1235. NaN and infinities become 0, as llround()
// has no defined result for them.
long long whole(double v) { return std::isfinite(v) ? std::llround(v) : 0; }

// Returns the text quoted and escaped. Invalid UTF-8 is replaced rather than making dump() throw.
std::string json_string(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Parents come before their children, and siblings keep their order. A node without a text adds
// nothing, but its children are still visited.
void collect_texts(const kv::Node& node, const AutopilotCheck::TextReader& reader, nlohmann::json& out) {
    if (reader) {
        if (std::optional<std::string> text = reader(node)) out.push_back(*text);
    }
    for (const auto& child : node.children())
        collect_texts(*child, reader, out);
}

} // namespace

// Both callbacks are needed: the physics step counts simulated time, the frame step guards the
// real-time limit.
AutopilotCheck::AutopilotCheck(Settings settings) : kv::Node(NODE_NAME), settings_(std::move(settings)) {
    set_physics_process(true);
    set_process(true);
}

AutopilotCheck::~AutopilotCheck() = default;

void AutopilotCheck::set_text_reader(TextReader reader) {
    // An empty reader brings the default one back.
    text_reader() = reader ? std::move(reader) : TextReader(interface_text);
}

// An empty label still yields an empty string, while an empty button yields nullopt and so leaves
// no entry in the list.
std::optional<std::string> AutopilotCheck::interface_text(const kv::Node& node) {
    if (const auto* label = dynamic_cast<const kv::Label*>(&node)) return label->text();
    if (const auto* rich = dynamic_cast<const kv::RichLabel*>(&node)) return rich->plain_text();
    // A button with an icon only is no text button.
    if (const auto* button = dynamic_cast<const kv::Button*>(&node); button && !button->text().empty())
        return button->text();
    return std::nullopt;
}

void AutopilotCheck::_ready() {
    // `connected_` keeps a repeated _ready() from connecting the session signals twice, which
    // would record each ride twice.
    if (GameState* game = GameState::instance(); game && !connected_) connect_(*game);
    // Stopped from outside (a frame limit, the window closed) before its verdict, a run that
    // owes one fails aloud rather than passing for a success with code 0.
    tree()->stop_requested.connect(lifetime(), [this](std::string why) { on_stop_requested_(why); });
}

// The mode of a live session counts; before or after one, the requested mode stands in. A soak
// owes a verdict even in a free drive.
bool AutopilotCheck::owes_verdict_() const {
    GameState* game = GameState::instance();
    const bool session = game && game->shift();
    const bool free = session ? game->mode() == GameState::Mode::FREE : settings_.requested_mode == "free";
    const bool service = session ? game->mode() == GameState::Mode::SERVICE : settings_.requested_mode == "service";
    // A free drive has no verdict, nor does a service without a length: both run until stopped.
    if (free && !soak_running_) return false;
    // Written as a negated comparison so that NaN also counts as no length.
    if (service && !(settings_.service_seconds > 0.0)) return false;
    return true;
}

void AutopilotCheck::on_stop_requested_(const std::string& why) {
    if (verdict_printed_ || !owes_verdict_()) return;
    GameState* game = GameState::instance();
    const std::string state = game ? game->state_name() : std::string("IDLE");
    // Set before printing, so the watchdogs stay quiet in the frames that remain until the tree
    // quits.
    finished_ = true;
    print_verdict_(fail_tag() + kv::str_format(" the run was stopped before its verdict: %s (ride state %s, car at %s)",
                                               kv::escape_control(why).c_str(), state.c_str(),
                                               position_text(car_pos_()).c_str()));
    quit_(EXIT_NO_END);
}

// The connections are tied to this node's lifetime because the lambdas hold a bare `this`.
void AutopilotCheck::connect_(GameState& game) {
    connected_ = true;
    const kv::Lifetime& life = lifetime();
    game.shift_started.connect(life, [this](int64_t) { on_shift_started_(); });
    game.ride_accepted.connect(life, [this](std::shared_ptr<Ride> r) { on_ride_accepted_(r); });
    game.passenger_boarded.connect(life, [this](std::shared_ptr<Ride> r, std::string) { on_passenger_boarded_(r); });
    game.ride_completed.connect(life, [this](std::shared_ptr<RideResult> r) { on_ride_completed_(r); });
    game.shift_ended.connect(life, [this](std::shared_ptr<ShiftSummary> s) { on_shift_ended_(s); });
    // A session already running when the check arrives counts from now.
    if (game.shift()) on_shift_started_();
}

// --- session signals ------------------------------------------------------------------------

void AutopilotCheck::on_shift_started_() {
    // Everything a session leaves behind is reset here, so one check can follow several sessions
    // in turn.
    sim_s_ = 0.0;
    verdict_printed_ = false;
    // The real-time limit of the session's watchdog, when it has one.
    real_start_s_ = real_now_();
    // 0 stands for no limit and is what a free drive or a service without a length keeps;
    // _process() skips the test then.
    real_limit_s_ = 0.0;
    if (GameState* game = GameState::instance()) {
        if (game->mode() == GameState::Mode::SHIFT)
            real_limit_s_ = real_limit_for(game->shift_duration_s + SHIFT_END_GRACE_S);
        else if (game->mode() == GameState::Mode::SERVICE && settings_.service_seconds > 0.0)
            real_limit_s_ = real_limit_for(settings_.service_seconds + Tunables::SERVICE_END_GRACE_S);
    }
    rides_.clear();
    notes_.clear();
    running_ = true;
    finished_ = false;
    end_requested_ = false;
    soak_running_ = false; // a soak begins after its session has started
}

// Opens a note under the offer's id, holding what the ride line will need later. A second ride
// with the same id replaces the first.
void AutopilotCheck::on_ride_accepted_(const std::shared_ptr<Ride>& ride) {
    if (!ride || !ride->offer) return;
    GameState* game = GameState::instance();
    RideNote note;
    note.from = ride->offer->pickup_district;
    note.to = ride->offer->dest_district;
    note.accepted_s = game ? game->session_elapsed_s() : 0.0;
    // The ride itself is kept, not its hit counts, so that collisions are read when the line is
    // printed.
    note.ride = ride;
    notes_[ride->offer->id] = std::move(note);
}

// The approach is the session time between accepting and boarding: accepted at 12.0 s and boarded
// at 47.5 s gives 35.5 s. A ride accepted before the check was connected has no note and is passed
// over.
void AutopilotCheck::on_passenger_boarded_(const std::shared_ptr<Ride>& ride) {
    if (!ride || !ride->offer) return;
    auto it = notes_.find(ride->offer->id);
    if (it == notes_.end()) return;
    GameState* game = GameState::instance();
    const double now = game ? game->session_elapsed_s() : 0.0;
    it->second.approach_s = std::max(0.0, now - it->second.accepted_s);
}

void AutopilotCheck::on_ride_completed_(const std::shared_ptr<RideResult>& result) {
    if (!result) return;
    // outcome_problem() later counts and sums this list, so a result must be stored here as well
    // as printed.
    rides_.push_back(result);
    print_(ride_line(*result));
}

// Clearing `running_` stops both watchdogs, in a free drive too. A session that has already failed
// gets no result line.
void AutopilotCheck::on_shift_ended_(const std::shared_ptr<ShiftSummary>& summary) {
    running_ = false;
    GameState* game = GameState::instance();
    // A free drive has no result of its own.
    if (!game || game->mode() == GameState::Mode::FREE || !summary || finished_) return;
    // Set before the wait below, so a second end signal is ignored. `verdict_printed_` stays false
    // until the line is out, so a stop request during those two frames still fails the run.
    finished_ = true;
    const bool service = game->mode() == GameState::Mode::SERVICE;
    // The values are passed as parameters instead of captured: a coroutine keeps copies of its
    // parameters, but captures live in the lambda object, a temporary that is gone once the
    // coroutine has been suspended.
    start([](AutopilotCheck* self, std::shared_ptr<ShiftSummary> ended, bool is_service) -> kv::Task {
        // Two frames, so that the summary screen is built and its texts are in the tree.
        co_await self->tree()->frames(2);
        // Fetched again after the wait, as the session may have gone in the meantime.
        GameState* session = GameState::instance();
        const std::string brand = session ? session->brand.brand_name : std::string();
        // Printed before the outcome is judged, so a failing run shows its brand line too.
        self->print_(brand_line(brand, self->tree()->root()));
        const std::string state = session ? session->state_name() : std::string("IDLE");
        if (std::optional<Problem> p = outcome_problem(*ended, self->rides_, is_service, state)) {
            self->fail(p->code, p->reason);
            co_return;
        }
        if (is_service) {
            // Without a counter callback both route counts are reported as 0.
            const auto counters = self->route_counters ? self->route_counters() : std::pair<int64_t, int64_t>{0, 0};
            self->print_verdict_("SERVICE_RESULT " +
                                 service_result_json(*ended, self->rides_, counters.first, counters.second));
        } else {
            self->print_verdict_("SMOKE_RESULT " + shift_result_json(self->settings_.district, *ended));
        }
        if (self->settings_.end_hold_s > 0.0) {
            // Real time: neither the time scale nor the pause shortens the hold.
            auto now = [self] { return self->real_clock_s ? self->real_clock_s() : double(kv::ticks_usec()) * 1e-6; };
            const double until = now() + self->settings_.end_hold_s;
            while (now() < until)
                co_await self->tree()->frames(1);
        }
        // The verdict is already out during the hold; only the exit waits for it.
        self->quit_(EXIT_OK);
    }(this, summary, service));
}

// --- watchdogs ------------------------------------------------------------------------------

void AutopilotCheck::_physics_process(double delta) {
    if (!running_) return;
    // Advanced before the other tests, because the ride lines print this time as `t`.
    sim_s_ += delta;
    GameState* game = GameState::instance();
    if (finished_ || !game || !game->shift()) return;
    if (game->mode() == GameState::Mode::SHIFT)
        shift_watch_(*game);
    else if (game->mode() == GameState::Mode::SERVICE)
        service_watch_(*game);
}

void AutopilotCheck::_process(double) {
    // The real-time limit also holds when the game's clock crawls (a run at a huge frame
    // rate, a stalled step): it is checked every frame, on the clock.
    if (!running_ || finished_ || !(real_limit_s_ > 0.0)) return;
    // Measured from the start of the session, not of the program.
    const double elapsed = real_now_() - real_start_s_;
    if (elapsed <= real_limit_s_) return;
    GameState* game = GameState::instance();
    const bool service = game && game->mode() == GameState::Mode::SERVICE;
    fail(EXIT_NO_END, kv::str_format("the %s did not end within %.0f real seconds (ride state %s, car at %s)",
                                     service ? "service" : "shift", real_limit_s_,
                                     game ? game->state_name().c_str() : "IDLE", position_text(car_pos_()).c_str()));
}

// The factor stretches the game-time limit, and the margin is added once, whatever the length of
// the session.
double AutopilotCheck::real_limit_for(double game_limit_s) {
    return REAL_TIME_FACTOR * game_limit_s + REAL_TIME_MARGIN_S;
}

// An injected clock replaces the system one. It must count in seconds, but its origin does not
// matter, as only differences are used.
double AutopilotCheck::real_now_() const { return real_clock_s ? real_clock_s() : double(kv::ticks_usec()) * 1e-6; }

// The limit is the shift's own length plus a grace period, held against the time summed from
// physics steps since the shift started.
void AutopilotCheck::shift_watch_(GameState& game) {
    const double limit = game.shift_duration_s + SHIFT_END_GRACE_S;
    if (sim_s_ <= limit) return;
    fail(EXIT_NO_END, kv::str_format("the shift did not end within %.0f simulated seconds (ride state %s, car at %s)",
                                     limit, game.state_name().c_str(), position_text(car_pos_()).c_str()));
}

// Works in two stages: once the session reaches its length, the end is requested; if the session
// is still running when the grace period is over as well, the run fails. With a length of 600,
// requests begin at 600 s and the failure comes past 600 s plus the grace.
void AutopilotCheck::service_watch_(GameState& game) {
    const double length = settings_.service_seconds;
    if (!(length > 0.0)) return;
    if (!end_requested_ && game.session_elapsed_s() >= length) {
        // A refused request is repeated at the next physics step. A session that has already left
        // its running phase counts as requested, which keeps the failure text below accurate.
        if (game.request_end_service())
            end_requested_ = true;
        else if (game.shift() && game.shift()->phase != ShiftModel::Phase::RUNNING)
            end_requested_ = true;
    }
    const double limit = length + Tunables::SERVICE_END_GRACE_S;
    if (sim_s_ <= limit) return;
    fail(EXIT_NO_END,
         kv::str_format("the service did not end within %.0f simulated seconds (end %s, ride state %s, car at %s)",
                        limit, end_requested_ ? "requested" : "not accepted", game.state_name().c_str(),
                        position_text(car_pos_()).c_str()));
}

// --- failing --------------------------------------------------------------------------------

bool AutopilotCheck::service_run_() const {
    // A live session's actual mode takes precedence over the one asked for in the settings.
    GameState* game = GameState::instance();
    if (game && game->shift()) return game->mode() == GameState::Mode::SERVICE;
    return settings_.requested_mode == "service";
}

std::string AutopilotCheck::fail_tag() const {
    // Tested first, because a soak runs on top of a session that has a mode of its own.
    if (soak_running_) return "SOAK_FAIL";
    return service_run_() ? "SERVICE_FAIL" : "SMOKE_FAIL";
}

void AutopilotCheck::fail(int code, const std::string& reason) {
    // Only the "did not end" code is dropped after the end has been reached. Other codes must
    // pass, since on_shift_ended_() sets `finished_` before it calls this with an outcome problem.
    if (finished_ && code == EXIT_NO_END) return;
    finished_ = true;
    print_verdict_(fail_tag() + " " + reason);
    quit_(code);
}

void AutopilotCheck::fail_world_missing(const std::string& reason) { fail(EXIT_NO_RIDE, reason); }

void AutopilotCheck::quit_(int code) {
    // Outside a tree there is nothing to stop, so the call has no effect.
    if (tree()) tree()->quit(code);
}

void AutopilotCheck::print_verdict_(const std::string& line) {
    verdict_printed_ = true;
    print_(line);
}

void AutopilotCheck::print_(const std::string& line) const {
    // The whole line is escaped in one place, including names and reasons put into it, before it
    // reaches the printer or the console.
    const std::string escaped = kv::escape_control(line);
    if (printer)
        printer(escaped);
    else
        kv::print_line(escaped);
}

void AutopilotCheck::pass(const std::string& line) {
    // The first verdict stands: a pass that comes after a failure neither prints nor changes the
    // exit code.
    if (verdict_printed_) return;
    finished_ = true;
    print_verdict_(line);
    quit_(EXIT_OK);
}

// Falls back to the origin when there is no callback or it knows no position, so (0.0, 0.0, 0.0)
// in a failure line can also mean that the position is unknown.
glm::vec3 AutopilotCheck::car_pos_() const {
    if (car_position) {
        if (std::optional<glm::vec3> p = car_position()) return *p;
    }
    return glm::vec3(0.f);
}

// --- lines ----------------------------------------------------------------------------------

int64_t AutopilotCheck::ride_collisions(const Ride* ride) {
    if (!ride) return 0;
    // Each count is raised to 0 on its own, so 3 light and -1 heavy hits give 3, not 2.
    return std::max<int64_t>(ride->light_hits, 0) + std::max<int64_t>(ride->heavy_hits, 0);
}

// Gathers the session's state and the ride's note for the static version below, which works from
// its arguments alone.
std::string AutopilotCheck::ride_line(const RideResult& result) const {
    GameState* game = GameState::instance();
    const bool service = game && game->mode() == GameState::Mode::SERVICE;
    auto it = notes_.find(result.ride_id);
    return ride_line(result, sim_s_, it == notes_.end() ? nullptr : &it->second, service);
}

std::string AutopilotCheck::ride_line(const RideResult& r, double sim_s, const RideNote* note, bool service) {
    std::string line =
        kv::str_format("RIDE id=%lld fare=%lld tip=%lld total=%lld stars=%lld t=%.1f route_m=%lld dur=%.1f",
                       (long long)r.ride_id, (long long)r.fare, (long long)r.tip, (long long)r.total,
                       (long long)r.stars, sim_s, whole(r.route_len_m), r.elapsed_s);
    if (service) {
        // Without a note, or with a negative approach, the line shows 0.0, so the field is present
        // in each service line.
        const double approach = note && note->approach_s >= 0.0 ? note->approach_s : 0.0;
        line += kv::str_format(" from=%s to=%s approach=%.1f collisions=%lld", note ? note->from.c_str() : "",
                               note ? note->to.c_str() : "", approach,
                               (long long)ride_collisions(note ? note->ride.get() : nullptr));
    }
    return line;
}

// Compares the session's own summary with the results collected from the signals. Two rides of
// 1500 and 2000 need a summary of 2 rides and 3500 in total. The mismatch is tested first, so a
// summary of 0 rides against one printed ride is reported as a disagreement, not as a run without
// rides.
std::optional<AutopilotCheck::Problem>
AutopilotCheck::outcome_problem(const ShiftSummary& summary, const std::vector<std::shared_ptr<RideResult>>& rides,
                                bool service, const std::string& state_name) {
    int64_t sum = 0;
    for (const auto& r : rides)
        if (r) sum += r->total;
    const int64_t n = int64_t(rides.size());
    if (summary.rides != n || summary.total_earnings != sum)
        return Problem{EXIT_MISMATCH,
                       kv::str_format("the summary (%lld rides, %lld FCFA) disagrees with the rides printed "
                                      "(%lld rides, %lld FCFA)",
                                      (long long)summary.rides, (long long)summary.total_earnings, (long long)n,
                                      (long long)sum)};
    if (summary.rides == 0)
        return Problem{EXIT_NO_RIDE, kv::str_format("no ride was completed within the %s (last ride state %s)",
                                                    service ? "service" : "shift", state_name.c_str())};
    return std::nullopt;
}

std::string AutopilotCheck::shift_result_json(const std::string& district, const ShiftSummary& s) {
    // NaN and infinity are no JSON numbers, so an average that is not finite is written as 0.00.
    const double avg = std::isfinite(s.avg_rating) ? s.avg_rating : 0.0;
    return kv::str_format("{\"district\":%s,\"rides\":%lld,\"earnings\":%lld,\"avg\":%.2f}",
                          json_string(district).c_str(), (long long)s.rides, (long long)s.total_earnings, avg);
}

std::string AutopilotCheck::service_result_json(const ShiftSummary& s,
                                                const std::vector<std::shared_ptr<RideResult>>& rides,
                                                int64_t wrong_way_routes, int64_t failed_routes) {
    // The ordered type keeps the fields in the sequence they are added here; the plain json type
    // would sort them by name.
    nlohmann::ordered_json j;
    j["rides"] = s.rides;
    j["earnings"] = s.total_earnings;
    j["districts"] = nlohmann::json::array();
    for (const std::string& d : s.districts)
        j["districts"].push_back(d);
    j["distance_m"] = whole(s.distance_m);
    j["stars"] = nlohmann::json::array();
    // The stars follow the order in which the rides were completed.
    for (const auto& r : rides)
        if (r) j["stars"].push_back(r->stars);
    j["wrong_way_routes"] = wrong_way_routes;
    j["failed_routes"] = failed_routes;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The name is written as it is, the texts as a JSON array on the same line. Without a root node
// the array is empty.
std::string AutopilotCheck::brand_line(const std::string& brand_name, const kv::Node* root) {
    nlohmann::json texts = nlohmann::json::array();
    if (root) collect_texts(*root, text_reader(), texts);
    return "BRAND name=" + brand_name +
           " texts=" + texts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string AutopilotCheck::position_text(const glm::vec3& p) {
    return kv::str_format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
}

} // namespace korvane
