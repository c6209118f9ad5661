/*
 * Lets scene tests check callback order: nodes append to one journal, so their lines interleave in
 * the order of the calls. A callback writes its line before it runs the test's hook, so whatever
 * the hook sets off is journaled after it.
 */
#pragma once
// A node that writes its callbacks to a shared journal ("name:event").

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"

struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& who, const std::string& what) { lines.push_back(who + ":" + what); }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : lines)
            n += l == line;
        return n;
    }
};

class RecordingNode : public kv::Node {
public:
    RecordingNode(std::string name, Journal* journal) : Node(std::move(name)), journal_(journal) {}

    std::function<void(RecordingNode*)> on_process;
    std::function<void(RecordingNode*, const kv::InputEvent&)> on_input;
    bool consume_unhandled = false;

protected:
    void _enter_tree() override { journal_->add(name(), "enter"); }
    void _ready() override { journal_->add(name(), "ready"); }
    void _exit_tree() override { journal_->add(name(), "exit"); }
    void _process(double) override {
        journal_->add(name(), "process");
        if (on_process) on_process(this);
    }
    void _physics_process(double) override { journal_->add(name(), "physics"); }
    void _input(const kv::InputEvent& e) override {
        journal_->add(name(), "input");
        if (on_input) on_input(this, e);
    }
    void _unhandled_input(const kv::InputEvent& e) override {
        journal_->add(name(), "unhandled");
        // Written through a const reference, so the sender of the event sees it.
        if (consume_unhandled) e.consumed = true;
    }

private:
    // Not owned. It must outlive the node, since _exit_tree still writes to it.
    Journal* journal_;
};
