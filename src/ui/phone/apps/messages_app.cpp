/*
 * Shows the hub's message threads in the phone, either as a list or as one thread with its bubbles
 * and reply buttons. Navigation only sets screen_name and thread_id, tells the store which thread
 * is open or closed, and calls render_, which rebuilds the content from the store. The store's
 * changed signal leads to the same render_, so replies and new messages need no update code of
 * their own. Both fields outlive a rebuilt screen and are reset on closing, so build_screen draws
 * whichever page was last chosen.
 */
#include "src/ui/phone/apps/messages_app.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "src/core/strings.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_fonts.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_model.h"

namespace korvane {

namespace {

int px(double v) { return int(std::lround(v)); }

// Makes a label that cuts long text with an ellipsis, so a long sender or message cannot make its
// row taller.
std::unique_ptr<kv::Label> one_line(const std::string& text, const char* variation, const char* name) {
    auto l = UiKit::label(text, variation);
    l->set_name(name);
    l->set_max_lines(1);
    l->set_ellipsis(true);
    l->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    return l;
}

} // namespace

MessagesApp::MessagesApp() {
    id = APP_ID;
    title_key = "app.messages.title";
    icon_id = "app_messages";
}

// Registers a factory under APP_ID, through which the phone model can create the app without
// naming its class.
void MessagesApp::register_maker() {
    PhoneModel::set_app_maker(APP_ID, [] { return std::make_shared<MessagesApp>(); });
}

// Looked up at each use instead of being kept, and null when the hub has no store, so callers test
// the result.
ThreadStore* MessagesApp::store_() { return ThreadStore::of_hub(); }

PhoneApp::Availability MessagesApp::availability(const Context&) const { return Availability::AVAILABLE; }

int MessagesApp::badge(const Context&) const {
    const ThreadStore* store = store_();
    return store != nullptr ? store->unread_threads() : 0;
}

// Subscribes at most once, so both on_opened and build_screen may call it. If the store does not
// exist at the first call, the second gets another chance. The connection is bound to life_, so it
// cannot outlast the app.
void MessagesApp::listen_() {
    if (listening_.connected()) return;
    ThreadStore* store = store_();
    if (store == nullptr) return;
    listening_ = store->changed().connect(life_, [this] {
        if (!opening_) render_();
    });
}

void MessagesApp::on_opened() {
    listen_();
    show_list_();
}

// Leaves the app on the list with no thread open, ready for the next opening.
void MessagesApp::on_closed() {
    // Disconnected before close_thread, so a change signalled by that call does not render a
    // screen that is being left.
    listening_.disconnect();
    if (ThreadStore* store = store_()) store->close_thread();
    screen_name = SCREEN_LIST;
    thread_id.clear();
    // The nodes are not freed here, as the screen's owner does that; the app only forgets its
    // pointers.
    root_ = nullptr;
    scroll_ = nullptr;
    content_ = nullptr;
    root_alive_.reset();
}

// Returns true when the step back was used up by going from a thread to the list. On the list it
// returns false, leaving the step to the caller.
bool MessagesApp::on_back() {
    if (screen_name != SCREEN_THREAD) return false;
    show_list_();
    return true;
}

// A route without a thread id, or with an empty one, leaves the current page alone. An id the
// store does not know leads to the list.
void MessagesApp::on_link(const Route& route) {
    auto it = route.find(ROUTE_THREAD);
    if (it == route.end() || it->second.empty()) return;
    const ThreadStore* store = store_();
    if (store != nullptr && store->has_thread(it->second))
        show_thread_(it->second);
    else
        show_list_();
}

// The fields are set before the store is told, so a render_ set off by close_thread already sees
// the list.
void MessagesApp::show_list_() {
    screen_name = SCREEN_LIST;
    thread_id.clear();
    if (ThreadStore* store = store_()) store->close_thread();
    render_();
}

// Opening a thread can make the store signal a change, for which the listener would render. The
// opening_ flag holds that back, so the page is built once, by the call at the end.
void MessagesApp::show_thread_(const std::string& shown_id) {
    screen_name = SCREEN_THREAD;
    thread_id = shown_id;
    if (ThreadStore* store = store_()) {
        opening_ = true;
        store->open_thread(shown_id);
        opening_ = false;
    }
    render_();
}

// content_ alone is not enough: the screen can be destroyed by its owner without on_closed, and
// then only the expired token shows that the pointer is stale.
bool MessagesApp::has_screen_() const { return content_ != nullptr && !root_alive_.expired(); }

// Builds the fixed frame of scroll area, margin and column; render_ fills the column. The caller
// owns the returned root.
std::unique_ptr<kv::Control> MessagesApp::build_screen(glm::vec2 size, const Tokens& tokens) {
    tokens_ = tokens;
    const float lg = float(px(tokens.space("lg")));
    auto root = std::make_unique<kv::Control>("MessagesScreen");
    root->set_custom_minimum_size({size.x, 0.f});
    root->mouse_filter = kv::MouseFilter::IGNORE;
    auto* scroll = root->add_new_child<kv::ScrollContainer>("MessagesScroll");
    scroll->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    scroll->follow_focus = true;
    scroll->focus_mode = kv::FocusMode::NONE;
    auto* margin = scroll->add_new_child<kv::MarginContainer>("MessagesMargin");
    margin->set_margin_all(lg);
    margin->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    margin->mouse_filter = kv::MouseFilter::IGNORE;
    content_ = static_cast<kv::VBox*>(margin->add_child(UiKit::vbox(px(tokens.space("md")))));
    content_->set_name("MessagesContent");
    content_->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // The widest a bubble may be, as a share of the width inside both margins. For example, a
    // width of 360 with margins of 16 leaves 328, and a share of 0.75 gives 246. The lower bound
    // keeps a very narrow page from giving a negative width.
    bubble_max_ = float(UiTunables::MESSAGES_BUBBLE_MAX_SHARE) * std::max(0.f, size.x - 2.f * lg);
    // The pointers and the token must be in place before render_, which otherwise finds no screen
    // and leaves the column empty.
    root_ = root.get();
    scroll_ = scroll;
    root_alive_ = root->lifetime().token();
    listen_();
    render_();
    return root;
}

void MessagesApp::clear_content_() {
    // A pressed button of the old content may still be running its handler: the old rows
    // are hidden, renamed so that no lookup finds them, and freed at the end of the frame.
    std::vector<kv::Node*> old;
    // Collected first, because removing a child while walking the list would change the list being
    // walked.
    for (const auto& child : content_->children())
        old.push_back(child.get());
    for (kv::Node* n : old) {
        // Content outside a tree is emptied at once; the deferred removal below is for rows
        // already on show.
        if (content_->tree() == nullptr) {
            content_->remove_child(n);
            continue;
        }
        if (auto* c = dynamic_cast<kv::Control*>(n)) c->hide();
        n->set_name("Leaving");
        n->queue_free();
    }
}

// Rebuilds the whole page from the store; nothing of the old page is reused. Without a screen it
// only asks for a redraw, and the chosen page is drawn when build_screen calls it again.
void MessagesApp::render_() {
    if (!has_screen_()) {
        request_redraw();
        return;
    }
    clear_content_();
    const ThreadStore* store = store_();
    ThreadStore::Thread shown;
    if (screen_name == SCREEN_THREAD && store != nullptr) shown = store->get_thread(thread_id);
    // An empty id means there is no such thread, or no store. The app then falls back to the list
    // in this same pass, so the column is not left blank.
    if (screen_name == SCREEN_THREAD && shown.id.empty()) {
        // The thread went (evicted, or the store emptied).
        screen_name = SCREEN_LIST;
        thread_id.clear();
        if (ThreadStore* s = store_()) s->close_thread();
    }
    if (screen_name == SCREEN_THREAD) {
        build_thread_(shown);
        // Started as a task because the new rows have no layout yet, so the bottom is not known at
        // this point.
        scroll_->start(scroll_to_bottom_(scroll_));
    } else if (store != nullptr) {
        build_list_(*store);
    } else {
        // An empty store stands in for a missing one, which gives the same empty message as having
        // no threads.
        build_list_(ThreadStore());
    }
    UiKit::wire_sounds(content_, false);
    request_redraw();
}

// Scrolls to the newest bubble once layout has run. The screen is often still outside the tree
// when this starts, so it first waits to enter it, then two frames more for the sizes behind
// max_scroll.
kv::Task MessagesApp::scroll_to_bottom_(kv::ScrollContainer* scroll) {
    // Taken before the first wait, since the app may be gone by the time the task resumes.
    const std::weak_ptr<void> app_alive = life_.token();
    if (scroll->tree() == nullptr) co_await kv::until(scroll->tree_entered);
    co_await scroll->tree()->frames(2);
    // The order matters: the app's token is tested before any member is read. The other two tests
    // stop the task when the screen was replaced or closed during the wait.
    if (app_alive.expired() || scroll != scroll_ || !has_screen_()) co_return;
    scroll->set_scroll(scroll->max_scroll());
    request_redraw();
}

// --- list ---

void MessagesApp::build_list_(const ThreadStore& store) {
    content_->add_child(one_line(Strings::t(title_key), BrandTheme::LABEL_TITLE, "Title"));
    const std::vector<ThreadStore::Thread> threads = store.threads();
    // With no threads, a wrapping message takes the place of the rows under the title.
    if (threads.empty()) {
        auto empty = UiKit::label(Strings::t("app.messages.empty"), BrandTheme::LABEL_MUTED, kv::HAlign::LEFT, true);
        empty->set_name("Empty");
        empty->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        content_->add_child(std::move(empty));
        return;
    }
    for (const ThreadStore::Thread& t : threads)
        content_->add_child(thread_row_(t));
}

// One list row: a panel holding a button with the avatar, texts and unread dot laid over it. The
// button has no text of its own and provides the press and the focus.
std::unique_ptr<kv::Control> MessagesApp::thread_row_(const ThreadStore::Thread& thread) {
    const float target = float(tokens_.target_min_px());
    auto row = UiKit::panel(BrandTheme::PANEL_SURFACE);
    row->set_name("Thread_" + thread.id);
    row->set_custom_minimum_size({0.f, target});
    row->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    row->mouse_filter = kv::MouseFilter::IGNORE;

    auto open = UiKit::button("", BrandTheme::BUTTON_LIST);
    open->set_name("Open_" + thread.id);
    open->focus_mode = kv::FocusMode::ALL;
    open->set_custom_minimum_size({0.f, target});
    // Copied, because the handler outlives the thread reference passed in.
    const std::string tid = thread.id;
    open->pressed.connect(open->lifetime(), [this, tid] { show_thread_(tid); });
    row->add_child(std::move(open));

    auto* line = static_cast<kv::HBox*>(row->add_child(UiKit::hbox(px(tokens_.space("md")))));
    line->set_name("ThreadLine");
    // The line covers the button, so it and the containers in it ignore the mouse and let presses
    // through.
    line->mouse_filter = kv::MouseFilter::IGNORE;
    auto avatar = UiKit::avatar(thread.sender, float(tokens_.icon("lg")));
    avatar->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    avatar->mouse_filter = kv::MouseFilter::IGNORE;
    line->add_child(std::move(avatar));
    auto* texts = static_cast<kv::VBox*>(line->add_child(UiKit::vbox(px(tokens_.space("xs")))));
    texts->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    texts->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    texts->mouse_filter = kv::MouseFilter::IGNORE;
    texts->add_child(one_line(thread.sender, BrandTheme::LABEL_LABEL, "Sender"));
    // A thread may have no bubbles, and back() on an empty vector is undefined, so the last line
    // is then blank.
    const std::string last = thread.bubbles.empty() ? std::string() : thread.bubbles.back().text;
    texts->add_child(one_line(last, BrandTheme::LABEL_MUTED, "LastLine"));

    const float side = float(px(tokens_.space("md")));
    // The slot keeps its width even when the dot is hidden, so the texts end at the same place in
    // read and unread rows.
    auto* slot = line->add_new_child<kv::Control>("UnreadSlot");
    slot->set_custom_minimum_size({side, side});
    slot->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    slot->mouse_filter = kv::MouseFilter::IGNORE;
    auto* dot = slot->add_new_child<kv::Panel>("UnreadDot");
    dot->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    dot->mouse_filter = kv::MouseFilter::IGNORE;
    auto box = std::make_shared<kv::StyleBox>();
    box->bg_color = tokens_.color("accent");
    // Half the side makes the square a circle, for example 8 for a side of 16, unless the theme's
    // largest radius is smaller.
    box->set_corner_radius_all(std::min(side / 2.f, float(tokens_.radius_max)));
    box->anti_aliased = true;
    dot->set_stylebox_override(box);
    dot->set_visible(thread.unread > 0);
    return row;
}

// --- thread ---

float MessagesApp::bubble_text_width(const std::string& text, float bubble_max, const Tokens& tokens) {
    const float most = std::max(0.f, bubble_max - 2.f * float(px(tokens.space("md"))));
    const std::shared_ptr<kv::Font> font = UiFonts::for_role("body");
    if (!font) return most;
    const float measured = std::ceil(float(font->measure(text, tokens.font_size("body")))) + 2.f;
    return std::min(measured, most);
}

// Stacks the header, the bubbles in stored order and, if the thread offers any, the reply buttons.
void MessagesApp::build_thread_(const ThreadStore::Thread& thread) {
    auto* header = static_cast<kv::HBox*>(content_->add_child(UiKit::hbox(px(tokens_.space("md")))));
    header->set_name("ThreadHeader");
    header->mouse_filter = kv::MouseFilter::IGNORE;
    auto avatar = UiKit::avatar(thread.sender, float(tokens_.icon("lg")));
    avatar->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    header->add_child(std::move(avatar));
    auto sender = one_line(thread.sender, BrandTheme::LABEL_TITLE, "Sender");
    sender->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    header->add_child(std::move(sender));

    auto* bubbles = static_cast<kv::VBox*>(content_->add_child(UiKit::vbox(px(tokens_.space("sm")))));
    bubbles->set_name("Bubbles");
    bubbles->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    bubbles->mouse_filter = kv::MouseFilter::IGNORE;
    for (size_t i = 0; i < thread.bubbles.size(); ++i)
        bubbles->add_child(bubble_row_(thread.bubbles[i], int(i)));

    // Stops before the column is made, so a thread without replies has no empty block and no extra
    // gap at its end.
    if (thread.replies.empty()) return;
    auto* replies = static_cast<kv::VBox*>(content_->add_child(UiKit::vbox(px(tokens_.space("sm")))));
    replies->set_name("Replies");
    replies->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    const std::string tid = thread.id;
    for (const ThreadStore::Reply& r : thread.replies) {
        auto b = UiKit::button(Strings::t(r.label_key), BrandTheme::BUTTON_GHOST);
        b->set_name("Reply_" + r.id);
        b->focus_mode = kv::FocusMode::ALL;
        b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        b->set_custom_minimum_size({0.f, float(tokens_.target_min_px())});
        const std::string rid = r.id;
        // Captures only the two ids and not the app, and finds the store when pressed. Nothing is
        // redrawn here: the page follows when the store signals its change.
        b->pressed.connect(b->lifetime(), [tid, rid] {
            if (ThreadStore* store = store_()) store->reply(tid, rid);
        });
        replies->add_child(std::move(b));
    }
}

// One message. The index only makes the node names unique within the thread.
std::unique_ptr<kv::Control> MessagesApp::bubble_row_(const ThreadStore::Bubble& bubble, int index) {
    const bool mine = bubble.from == ThreadStore::FROM_ME;
    auto row = UiKit::hbox(0);
    row->set_name("BubbleRow_" + std::to_string(index));
    row->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    row->mouse_filter = kv::MouseFilter::IGNORE;

    auto panel = UiKit::panel(mine ? BrandTheme::PANEL_TAG : BrandTheme::PANEL_RAISED);
    panel->set_name("Bubble_" + std::to_string(index));
    panel->mouse_filter = kv::MouseFilter::IGNORE;
    auto* column = static_cast<kv::VBox*>(panel->add_child(UiKit::vbox(px(tokens_.space("xs")))));
    column->mouse_filter = kv::MouseFilter::IGNORE;
    auto text = UiKit::label(bubble.text, BrandTheme::LABEL_BODY, kv::HAlign::LEFT, true);
    text->set_name("Text");
    // A wrapping label does not claim the width of its text, so the computed width is set as its
    // minimum; the height is left to the wrapping.
    text->set_custom_minimum_size({bubble_text_width(bubble.text, bubble_max_, tokens_), 0.f});
    column->add_child(std::move(text));
    auto time = UiKit::label(bubble.t, BrandTheme::LABEL_CAPTION, kv::HAlign::RIGHT);
    time->set_name("Time");
    column->add_child(std::move(time));

    // The spacer takes the rest of the row. Placed first it pushes the player's own bubbles to the
    // right; placed last it keeps the others on the left.
    auto spacer = UiKit::spacer(0.f, 0.f, true);
    if (mine) {
        row->add_child(std::move(spacer));
        row->add_child(std::move(panel));
    } else {
        row->add_child(std::move(panel));
        row->add_child(std::move(spacer));
    }
    return row;
}

} // namespace korvane
