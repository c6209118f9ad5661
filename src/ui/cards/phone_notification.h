#pragma once
// PhoneNotification: one message the game puts in front of the player outside the menus (a
// ride offer, a wait, a cash collection, a toast, a passenger's line). The notification
// centre holds it; the HUD cards, the phone's banner and its history are views of it. A
// shared record with public fields: its owner edits a live record in place and then calls
// the centre's refresh(id).

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class PhoneNotification {
public:
    enum class Priority { NORMAL, URGENT };

    // One answer of the record: its id ("accept"), the text of its chip, the input action
    // that answers it ("accept_ride" or "secondary") and the operation it runs.
    struct Action {
        std::string id;
        std::string label;
        std::string input_action;
        std::function<void()> callable;
    };
    struct Countdown {
        double total_s = 0.0;
        double left_s = 0.0;
    };
    // The phone app and route opened when the card's body is activated.
    struct Link {
        std::string app_id;
        std::map<std::string, std::string> route;
    };
    // Seconds left read from the owner; nullopt once the owner can no longer tell.
    using Follow = std::function<std::optional<double>()>;

    static constexpr int MAX_LINES = 2;
    static constexpr int MAX_ACTIONS = 2;

    int64_t id = 0; // given by the centre's post; 0 until then
    std::string kind = "info";
    std::string app_id;
    Priority priority = Priority::NORMAL;
    std::string title;
    std::vector<std::string> lines;
    std::string icon; // "" means the kind's icon
    std::vector<Action> actions;
    std::optional<Countdown> countdown;
    std::optional<Link> link;
    double created_s = 0.0;
    std::string result; // "" while live, then the result word
    Follow follow;
    bool expire_on_zero = false;
    double shown_s = -1.0;
    std::any payload; // offers carry their std::shared_ptr<RideOffer>
    double notice_s = 0.0;

    bool live() const { return result.empty(); }
    bool urgent() const { return priority == Priority::URGENT; }
    // The action with that id, or null. Defined here: the interface cue player (src/audio)
    // reads it without linking this library's objects.
    const Action* find_action(const std::string& action_id) const {
        for (const Action& a : actions)
            if (a.id == action_id) return &a;
        return nullptr;
    }
    bool has_action(const std::string& action_id) const { return find_action(action_id) != nullptr; }

    static std::shared_ptr<PhoneNotification> make(const std::string& kind, const std::string& app, Priority priority,
                                                   const std::string& title, std::vector<std::string> lines = {});
    static Action action(const std::string& id, const std::string& label, const std::string& input_action,
                         std::function<void()> callable);
};

using NotificationRef = std::shared_ptr<PhoneNotification>;

} // namespace korvane
