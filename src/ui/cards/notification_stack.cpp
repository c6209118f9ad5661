/*
 * Keeps one card for each visible record of a notification centre and lays the cards out in a
 * right-aligned column. sync() compares the centre's records with the cards held by id: cards
 * without a record leave, known ones refresh, new ones come from a kind's builder or as a plain
 * card. A leaving card moves from cards_ to exiting_ until its exit signal. Size changes, entries
 * and exits request a deferred layout, while sync() lays out at once.
 */
#include "src/ui/cards/notification_stack.h"

#include <algorithm>

#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/ui/cards/notification_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/road_zone.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

NotificationStack::NotificationStack() : kv::Control(NODE_NAME) {
    mouse_filter = kv::MouseFilter::IGNORE;
    set_anchors_preset(kv::LayoutPreset::FULL_RECT);
}

NotificationStack::~NotificationStack() {
    center_changed_.disconnect();
    tokens_changed_.disconnect();
}

std::string NotificationStack::slot_name(int index) {
    return index <= 0 ? std::string(SLOT_NAME) : std::string(SLOT_NAME) + std::to_string(index + 1);
}

// The centre is held weakly, so the stack never keeps it alive. Outside the tree it is only
// stored; _enter_tree() connects and mirrors it later.
void NotificationStack::set_center(const std::shared_ptr<NotificationCenter>& center) {
    center_ = center;
    if (is_inside_tree()) {
        connect_center_();
        sync();
    }
}

std::shared_ptr<NotificationCenter> NotificationStack::center() const {
    if (auto c = center_.lock()) return c;
    if (Ui* ui = Ui::instance()) return std::dynamic_pointer_cast<NotificationCenter>(ui->notifications);
    return nullptr;
}

void NotificationStack::register_card_builder(const std::string& kind, Builder builder) {
    builders_[kind] = std::move(builder);
}

// --- tree ---

void NotificationStack::_enter_tree() {
    kv::Control::_enter_tree();
    connect_center_();
    tokens_changed_.disconnect();
    if (Ui* ui = Ui::instance()) tokens_changed_ = ui->tokens_changed.connect(lifetime(), [this] { queue_layout_(); });
    sync();
}

void NotificationStack::_exit_tree() {
    center_changed_.disconnect();
    tokens_changed_.disconnect();
    kv::Control::_exit_tree();
}

void NotificationStack::_resized() { queue_layout_(); }

void NotificationStack::connect_center_() {
    center_changed_.disconnect();
    if (std::shared_ptr<NotificationCenter> c = center())
        center_changed_ = c->changed().connect(lifetime(), [this] { sync(); });
}

// --- cards and slots ---

kv::Control* NotificationStack::slot_of_(const NotificationCard* card) const {
    if (!card) return nullptr;
    auto* slot = dynamic_cast<kv::Control*>(card->parent());
    return slot && slot->parent() == this ? slot : nullptr;
}

NotificationCard* NotificationStack::add_persistent(std::unique_ptr<NotificationCard> card) {
    if (!card) return nullptr;
    card->persistent = true;
    card->hide();
    NotificationCard* raw = card.get();
    return adopt_(raw, std::move(card));
}

NotificationCard* NotificationStack::adopt_(NotificationCard* card, std::unique_ptr<NotificationCard> owned) {
    // A persistent card handed out again by its builder already has its slot; returning here keeps
    // its signals from being connected twice.
    if (slot_of_(card)) return card;
    int index = 0;
    // Takes the lowest free name: with NotificationSlot and NotificationSlot3 in use, index 1 is
    // free and gives NotificationSlot2.
    while (find_child(slot_name(index)))
        ++index;
    auto* slot = add_new_child<kv::Control>(slot_name(index));
    slot->mouse_filter = kv::MouseFilter::IGNORE;
    if (!owned && card->parent()) {
        // Ownership comes back as a plain Node pointer; releasing it and resetting owned with the
        // same object changes the pointer type without ever having two owners.
        std::unique_ptr<kv::Node> node = card->parent()->remove_child(card);
        node.release();
        owned.reset(card);
    }
    card->set_position({0.f, 0.f});
    slot->add_child(std::move(owned));
    card->set_center(center_.lock());
    card->minimum_size_changed.connect(lifetime(), [this] { queue_layout_(); });
    card->entered.connect(lifetime(), [this] { queue_layout_(); });
    card->activated.connect(lifetime(), [this](NotificationRef n) { card_activated.emit(std::move(n)); });
    return card;
}

std::vector<NotificationCard*> NotificationStack::cards() const {
    std::vector<NotificationCard*> out;
    if (std::shared_ptr<NotificationCenter> c = center()) {
        for (const NotificationRef& n : c->visible())
            if (auto it = cards_.find(n->id); it != cards_.end()) out.push_back(it->second);
        return out;
    }
    // Newer records have higher ids, so without a centre walking the map backwards gives the
    // newest first.
    for (auto it = cards_.rbegin(); it != cards_.rend(); ++it)
        out.push_back(it->second);
    return out;
}

NotificationCard* NotificationStack::card_for(int64_t id) const {
    auto it = cards_.find(id);
    return it == cards_.end() ? nullptr : it->second;
}

bool NotificationStack::is_settled() const {
    if (!exiting_.empty()) return false;
    return std::ranges::all_of(cards_, [](const auto& entry) { return entry.second->shown_fraction() >= 1.f; });
}

void NotificationStack::release_(int64_t id) {
    NotificationCard* card = cards_[id];
    cards_.erase(id);
    if (!card) return;
    exiting_.insert(card);
    // The mark limits a persistent card, which can leave many times, to one exit handler.
    // Connecting before leave() also catches an exit signalled during that call.
    if (!card->has_meta(META_EXIT_WATCHED)) {
        card->kv::Control::set_meta(META_EXIT_WATCHED, true);
        card->exited.connect(lifetime(), [this, card] {
            exiting_.erase(card);
            // A persistent card keeps its slot for its next record. Otherwise the slot goes with
            // the card inside it, through queue_free because this runs within the card's own
            // signal.
            if (!card->persistent)
                if (kv::Control* slot = slot_of_(card)) slot->queue_free();
            queue_layout_();
        });
    }
    card->leave();
}

void NotificationStack::sync() {
    std::shared_ptr<NotificationCenter> c = center();
    std::map<int64_t, NotificationRef> wanted;
    if (c)
        for (const NotificationRef& n : c->visible())
            wanted[n->id] = n;
    // Ids are collected first because release_() erases from cards_, which would invalidate this
    // loop's iterator.
    std::vector<int64_t> gone;
    for (const auto& [id, card] : cards_)
        if (!wanted.count(id)) gone.push_back(id);
    for (int64_t id : gone)
        release_(id);
    for (const auto& [id, n] : wanted) {
        if (NotificationCard* card = card_for(id)) {
            card->refresh();
            continue;
        }
        auto builder = builders_.find(n->kind);
        if (builder != builders_.end() && builder->second) {
            if (NotificationCard* card = builder->second(n)) {
                adopt_(card, nullptr);
                // When record 4 goes and record 7 of the same kind arrives in one sync,
                // release_(4) has just listed their shared persistent card as leaving. It is live
                // again, so it must not hold up is_settled().
                exiting_.erase(card);
                cards_[id] = card;
                continue;
            }
        }
        auto plain = std::make_unique<NotificationCard>();
        NotificationCard* card = plain.get();
        adopt_(card, std::move(plain));
        // The order matters: layout_cards() needs the slot and the entry in cards_ to place the
        // card, bind() gives it the record it is measured by, and the slide-in starts once the
        // slot is in place.
        cards_[id] = card;
        card->bind(n);
        layout_cards();
        card->play_enter();
    }
    layout_cards();
}

// --- layout ---

float NotificationStack::screen_width_() const {
    kv::Gui* gui = kv::Gui::find_for(this);
    return gui ? gui->size().x : 0.f;
}

float NotificationStack::card_width() const {
    // On a 1920 px screen with a share of 0.3 the cap is 576 px: a 500 px slot gives 500, an 800
    // px slot 576. Without a slot width the stack's own width counts.
    const float cap = static_cast<float>(UiTunables::NOTIFICATION_MAX_W) * screen_width_();
    const float room = slot_width_ > 0.f ? slot_width_ : size().x;
    return room > 0.f ? std::min(cap, room) : cap;
}

void NotificationStack::set_slot_width(float width) {
    slot_width_ = std::max(width, 0.f);
    queue_layout_();
}

void NotificationStack::set_limit_to_slot(bool limit) {
    if (limit == limit_) return;
    limit_ = limit;
    queue_layout_();
}

void NotificationStack::queue_layout_() {
    // Requests made while a pass is waiting merge into it. Outside the tree none is needed, as
    // _enter_tree() syncs and so lays out.
    if (layout_queued_ || !tree()) return;
    layout_queued_ = true;
    tree()->call_deferred([this, alive = lifetime().token()] {
        // The call may run after the stack is destroyed, so the token is checked before any member
        // is touched.
        if (alive.expired()) return;
        // Size changes made by this layout itself queue nothing more.
        layout_cards();
        layout_queued_ = false;
    });
}

float NotificationStack::width_for(NotificationCard& card, float top) {
    const float base = card_width();
    const Insets in = UiKit::insets_of(this);
    const float room = global_rect().end().x - in.left - static_cast<float>(UiKit::tokens_of(this).space("md"));
    // A compact card (beside the touch buttons, or on a phone) that reaches down into the road
    // ahead widens only up to the road's edge, and takes its narrow form (texts wrapped, chips
    // below) when its texts and chips would not fit side by side there.
    if (kv::Gui* gui = kv::Gui::find_for(this); gui && card.is_compact()) {
        const kv::Rect2 road = RoadZone::rect(gui->size());
        if (global_rect().position.y + top + card.combined_minimum_size().y > road.position.y) {
            // With the stack's right edge at 1000, the road's at 600 and a base of 300, 400 px are
            // clear. A card whose wide form needs 450 turns narrow and takes at most 400. The base
            // wins over a smaller clear space.
            const float clear = std::max(base, std::min(room, global_rect().end().x - road.end().x));
            card.set_narrow(card.natural_width(false) > clear);
            return std::max(base, std::min(card.natural_width(), clear));
        }
    }
    return std::max(base, std::min(card.natural_width(), room));
}

void NotificationStack::layout_cards() {
    // A card lower in the stack may reach the road where the one above it does not: widths
    // are taken top to bottom, each at the card's own place.
    std::map<const NotificationCard*, float> tops;
    float top = 0.f;
    for (NotificationCard* card : cards()) {
        tops[card] = top;
        card->set_card_width(width_for(*card, top));
        top += card->combined_minimum_size().y + GAP_PX;
    }
    // Covers every slot, including those of leaving and hidden cards that cards() does not list.
    // Those keep their vertical position and are only resized and aligned to the right edge again.
    for (const auto& child : children()) {
        auto* slot = dynamic_cast<kv::Control*>(child.get());
        NotificationCard* card =
            slot && slot->child_count() > 0 ? dynamic_cast<NotificationCard*>(slot->child(0)) : nullptr;
        if (!card) continue;
        const auto at = tops.find(card);
        const float w = width_for(*card, at != tops.end() ? at->second : 0.f);
        card->set_card_width(w);
        const float h = card->combined_minimum_size().y;
        card->set_size({w, h});
        slot->set_rect(kv::Rect2(size().x - w, slot->position().y, w, h));
    }
    float y = 0.f;
    bool first = true;
    for (NotificationCard* card : cards()) {
        kv::Control* slot = slot_of_(card);
        if (!slot) continue;
        card->limit_height(limit_ ? size().y : 0.f);
        const float w = card->size().x;
        const float h = card->combined_minimum_size().y;
        card->set_size({w, h});
        slot->set_rect(kv::Rect2(size().x - w, y, w, h));
        slot->show();
        // In a stack 300 px high, a first card of 160 puts the second at 168: at 120 high it ends
        // at 288 and shows, at 140 it ends at 308 and is hidden. The first card is never hidden
        // for overflowing.
        const bool overflows = limit_ && !first && y + h > size().y + 0.5f;
        first = false;
        if (overflows) {
            slot->hide();
            continue;
        }
        y += h + GAP_PX;
    }
    cards_laid_out.emit();
}

// Measures to the bottom edge of the lowest shown slot, so no gap follows it: cards of 160 and 120
// give 288. Leaving cards and slots hidden by the limit do not count.
float NotificationStack::cards_height() const {
    float bottom = 0.f;
    for (NotificationCard* card : cards())
        if (kv::Control* slot = slot_of_(card); slot && slot->visible())
            bottom = std::max(bottom, slot->position().y + slot->size().y);
    return bottom;
}

} // namespace korvane
