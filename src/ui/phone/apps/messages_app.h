#pragma once
// MessagesApp: the phone app "messages", the view of the hub's message threads (ThreadStore).
// Two views: the list of threads, newest activity first, each row with the sender's avatar,
// name, last line and an unread dot; and one thread with its chat bubbles (the driver's at
// the right, the other party's at the left) and its quick-reply buttons. It keeps no message
// data: every change goes through the store, and every store change redraws the app while it
// is open. Showing a thread marks it open in the store, so its new lines never count unread.
//
// Node names: "MessagesScreen" > "MessagesScroll" > "MessagesContent"; on the list
// "Empty" or "Thread_<id>" rows with their "Open_<id>" buttons; in a thread "ThreadHeader",
// "Bubbles" of "BubbleRow_<n>" > "Bubble_<n>" > "Text", "Time", and "Replies" of
// "Reply_<id>" buttons.

#include <memory>
#include <string>

#include "engine/core/lifetime.h"
#include "engine/core/signal.h"
#include "engine/scene/task.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/phone/phone_app.h"
#include "src/ui/phone/thread_store.h"

namespace kv {
class ScrollContainer;
class VBox;
} // namespace kv

namespace korvane {

class MessagesApp : public PhoneApp {
public:
    static constexpr const char* APP_ID = "messages";
    static constexpr const char* SCREEN_LIST = "list";
    static constexpr const char* SCREEN_THREAD = "thread";
    static constexpr const char* ROUTE_THREAD = "thread";

    MessagesApp();
    // Registers the app's maker with the phone model.
    static void register_maker();

    std::string screen_name = SCREEN_LIST;
    std::string thread_id; // "" on the list

    Availability availability(const Context& ctx) const override;
    // Threads other than the tips thread with unread lines.
    int badge(const Context& ctx) const override;
    void on_opened() override;
    void on_closed() override;
    bool on_back() override;
    // {"thread": id} shows that thread, or the list when the store has no such thread.
    void on_link(const Route& route) override;
    std::unique_ptr<kv::Control> build_screen(glm::vec2 size, const Tokens& tokens) override;

    // The minimum width of a bubble's text: its width in the body font, rounded up, plus
    // 2 px, at most the widest bubble less its two inner margins.
    static float bubble_text_width(const std::string& text, float bubble_max, const Tokens& tokens);

private:
    static ThreadStore* store_();
    bool has_screen_() const;
    void listen_();
    void show_list_();
    void show_thread_(const std::string& shown_id);
    void render_();
    void clear_content_();
    void build_list_(const ThreadStore& store);
    void build_thread_(const ThreadStore::Thread& thread);
    std::unique_ptr<kv::Control> thread_row_(const ThreadStore::Thread& thread);
    std::unique_ptr<kv::Control> bubble_row_(const ThreadStore::Bubble& bubble, int index);
    kv::Task scroll_to_bottom_(kv::ScrollContainer* scroll);

    kv::Control* root_ = nullptr;
    kv::ScrollContainer* scroll_ = nullptr;
    kv::VBox* content_ = nullptr;
    std::weak_ptr<void> root_alive_;
    Tokens tokens_;
    float bubble_max_ = 0.f;
    bool opening_ = false;     // inside open_thread: its `changed` is answered by the caller
    kv::Connection listening_; // dies with life_
    kv::Lifetime life_;
};

} // namespace korvane
