#pragma once
// The makers of the hub's models that other parts of the interface provide. The composition
// root fills them before the hub enters the tree (tests fill fakes); an empty maker leaves
// its model out. Each is called once at start-up, in the hub's start-up order, and again by
// the hub's test reset.

#include <functional>
#include <memory>

#include "src/ui/hub/ui_model_links.h"

namespace kv {
class Node;
}

namespace korvane {

class Ui;

struct UiParts {
    std::function<std::unique_ptr<UiSettingsLink>(Ui&)> settings;
    std::function<std::unique_ptr<MenuEntriesLink>()> menu_entries;
    // The cue player, the hub's child "Sound" (UiCuePlayer when not given); one that implements
    // UiCueLink is bound to the notification centre and the phone.
    std::function<std::unique_ptr<kv::Node>()> cue_player;
    std::function<std::shared_ptr<NotificationLink>()> notifications;
    std::function<std::shared_ptr<NotifierLink>(NotificationLink& centre)> notifier;
    // The centre is null when there is none.
    std::function<std::shared_ptr<PhoneLink>(NotificationLink* centre)> phone;
    std::function<std::shared_ptr<UiClockLink>()> clock;
    std::function<std::shared_ptr<ThreadsLink>()> threads;
    std::function<std::shared_ptr<MapLayersLink>()> map_layers;
    std::function<std::shared_ptr<MapStateLink>()> map_state;
    // A node that implements OrientationGateLink; the hub adds it as its child.
    std::function<std::unique_ptr<kv::Node>()> orientation_gate;
};

} // namespace korvane
