/*
 * Builds the tree of named nodes: parents own their children, and each node knows its parent and
 * the SceneTree it is in. Adding a child to a node in a tree sends it and all below it through
 * enter, parents first, and then ready, children first; removing it runs exit, children first,
 * before the link is cut. Callbacks on these walks may move or free nodes, so the walks hold a
 * lifetime token and check it after each call out. Changes to groups, processing and priorities
 * are passed on to the tree's lists, and tasks started on a node are kept by it.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/scene_tree_impl.h"

namespace kv {

// Made with the first child. by_name must match the children's names exactly, so adding, removing
// and renaming each update it. next_suffix remembers where the search for a free number goes on,
// so many children of one name do not each try all the numbers from 2.
struct Node::NameIndex {
    std::unordered_map<std::string, Node*> by_name;
    std::unordered_map<std::string, size_t> next_suffix;
};

namespace {

// A slash parts the names in a path, so a name holding one could not be found by get_node. Names
// are never empty either, which get_node relies on.
std::string clean_name(std::string name) {
    if (name.empty()) return "Node";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace

Node::Node(std::string name) : name_(clean_name(std::move(name))), subtree_version_(++structure_version_) {
    live_count_.fetch_add(1, std::memory_order_relaxed);
}

Node::~Node() {
    live_count_.fetch_sub(1, std::memory_order_relaxed);
    // From here on the node counts as gone: its connections, its waits and the
    // tree's snapshots of it are dead.
    lifetime_.end();
    // Children freed with their parent stamp through it: its Node part is still whole here.
    note_subtree_change();
    if (tree_) tree_->impl_->forget(this);
    // Tasks go before the children, so the children are still there while the tasks are torn down.
    tasks_.clear();
    children_.clear();
}

// --- identity and hierarchy ---

std::string Node::unique_child_name(const std::string& wanted, const Node* except) const {
    // The wanted name is kept when it is free or held by `except`, the node being renamed.
    // Otherwise numbers are tried: with "Box" and "Box2" taken, a further "Box" becomes "Box3" and
    // the next search starts at 4.
    if (!names_) return wanted;
    auto it = names_->by_name.find(wanted);
    if (it == names_->by_name.end() || it->second == except) return wanted;
    size_t& next = names_->next_suffix[wanted];
    if (next < 2) next = 2;
    for (;; ++next) {
        std::string candidate = wanted + std::to_string(next);
        auto c = names_->by_name.find(candidate);
        if (c == names_->by_name.end() || c->second == except) {
            ++next;
            return candidate;
        }
    }
}

// Whole numbers are converted to double; a missing key or a value of another type gives the
// fallback.
double Node::get_meta_number(std::string_view key, double fallback) const {
    const MetaValue* v = get_meta(key);
    if (v == nullptr) return fallback;
    if (const double* d = std::get_if<double>(v)) return *d;
    if (const int64_t* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
    return fallback;
}

void Node::set_name(std::string name) {
    std::string wanted = clean_name(std::move(name));
    if (wanted == name_) return;
    if (parent_) {
        // The new name is settled while the old one is still in the index. If "Box" is taken and
        // this node is "Box2", asking for "Box" gives it "Box2" again, as its own entry counts as
        // free.
        wanted = parent_->unique_child_name(wanted, this);
        parent_->names_->by_name.erase(name_);
        parent_->names_->by_name[wanted] = this;
    }
    name_ = std::move(wanted);
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) {
        log_error("Node: add_child with no node");
        return nullptr;
    }
    if (child->parent_ || child.get() == this || (tree_ && child.get() == tree_->root())) {
        // Someone else owns it already: never free it from here.
        log_error(
            str_format("Node: cannot add '%s' to '%s': it already has a parent", child->name_.c_str(), name_.c_str()));
        (void)child.release();
        return nullptr;
    }
    Node* c = child.get();
    if (!names_) names_ = std::make_unique<NameIndex>();
    // The name is made unique before the child is indexed and linked, so the index never loses a
    // sibling's entry to a newcomer of the same name.
    c->name_ = unique_child_name(c->name_, nullptr);
    names_->by_name[c->name_] = c;
    c->parent_ = this;
    children_.push_back(std::move(child));
    // Its global transform now depends on a new parent, so whatever was worked out under the old
    // place no longer holds.
    c->mark_global_transforms_stale();
    note_subtree_change();
    if (tree_) {
        SceneTree* tree = tree_;
        c->propagate_enter(tree);
        // The enter callbacks may have removed or freed it.
        if (c->tree_ == tree) c->propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto find = [&] {
        return std::find_if(children_.begin(), children_.end(), [&](const auto& p) { return p.get() == child; });
    };
    if (!child || find() == children_.end()) {
        log_warning(
            str_format("Node: '%s' is not a child of '%s'", child ? child->name_.c_str() : "(none)", name_.c_str()));
        return nullptr;
    }
    const bool exits = tree_ && child->tree_;
    // Exit runs while the child is still linked, so its callbacks can reach the parent and the
    // tree.
    if (exits) child->propagate_exit();
    auto it = find(); // the exit callbacks may have moved things around
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    children_.erase(it);
    note_subtree_change();
    // The name is read only now, as an exit callback may have renamed the child.
    names_->by_name.erase(out->name_);
    out->parent_ = nullptr;
    out->mark_global_transforms_stale();
    // The nodes left keep their order: each node that exited was forgotten by the tree, which
    // lists them anew only when one of them took part in a list.
    if (tree_ && !exits) tree_->impl_->order_dirty = true;
    return out;
}

// Gives this node and every ancestor the same new stamp, so comparing one node's version tells
// whether anything below it was added or removed. Siblings keep theirs. In remove_child it is
// called on the old parent, which the child no longer needs to reach.
void Node::note_subtree_change() {
    const uint64_t stamp = ++structure_version_;
    for (Node* n = this; n; n = n->parent_)
        n->subtree_version_ = stamp;
}

void Node::mark_global_transforms_stale() {
    if (is_node_3d_) {
        // Stopping here rests on a rule: below a stale 3D node every 3D node is stale too. A
        // global transform must therefore not be refreshed while an ancestor's stays stale. Nodes
        // that are not 3D hold no flag, so the walk goes on through them.
        if (global_stale_) return;
        global_stale_ = true;
    }
    for (const auto& c : children_)
        c->mark_global_transforms_stale();
}

// A direct child wins over a deeper node of the same name. After that the search goes depth first
// in child order, each level asking its own index before going down.
Node* Node::find_child(std::string_view name, bool recursive) const {
    if (names_) {
        auto it = names_->by_name.find(std::string(name));
        if (it != names_->by_name.end()) return it->second;
    }
    if (!recursive) return nullptr;
    for (const auto& c : children_)
        if (Node* found = c->find_child(name, true)) return found;
    return nullptr;
}

// A path with a leading slash starts at the topmost ancestor and must name it: "/Root/A" finds A
// under Root, while "/" alone finds nothing. Other paths start at this node, and an empty one
// gives the node itself. Empty parts and "." are skipped, and ".." above the top gives null.
Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    if (!path.empty() && path.front() == '/') {
        while (at->parent_)
            at = at->parent_;
        path.remove_prefix(1);
        // The first name is the top node's own.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        if (first != at->name_) return nullptr;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->parent_;
        } else {
            at = at->find_child(part, false);
        }
        if (!at) return nullptr;
    }
    return const_cast<Node*>(at);
}

// Written from the top down with a leading slash, the form get_node takes as starting at the top.
std::string Node::path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_)
        chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '/';
        out += (*it)->name_;
    }
    return out;
}

// A node counts as its own ancestor here; null gives false.
bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* n = other; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

// --- groups ---

void Node::add_to_group(const std::string& group) {
    // A group is held at most once, so remove_from_group needs to erase a single entry.
    if (group.empty() || is_in_group(group)) return;
    groups_.push_back(group);
    if (tree_) tree_->impl_->group_add(group, this);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    groups_.erase(it);
    if (tree_) tree_->impl_->group_remove(group, this);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

// --- tree ---

void Node::queue_free() {
    if (queued_free_) return;
    if (tree_ && this == tree_->root()) {
        log_warning("Node: the root of the tree cannot be freed");
        return;
    }
    queued_free_ = true;
    // The token lets the tree tell that the node was freed by other means before its turn came.
    // Outside a tree only the flag is set, and propagate_enter queues the node when it enters one.
    if (tree_) tree_->impl_->free_queue.push_back({this, lifetime_.token()});
}

bool Node::queued_or_inside_queued() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->queued_free_) return true;
    return false;
}

void Node::propagate_enter(SceneTree* tree) {
    // A child added by a callback during this walk has already entered through its own add_child;
    // when the loop below reaches it, it stops here and is not announced twice.
    if (tree_ == tree) return;
    tree_ = tree;
    SceneTree::Impl& impl = *tree->impl_;
    // The nodes in no list and no group need no place in the tree's order: the others keep theirs.
    if (process_ || physics_process_ || process_input_) impl.order_dirty = true;
    for (const auto& g : groups_)
        impl.group_add(g, this);
    if (queued_free_) impl.free_queue.push_back({this, lifetime_.token()});
    std::weak_ptr<void> alive = lifetime_.token();
    tree->node_added.emit(this);
    // The token is tested first, as tree_ may be read only while the node lives. A node that was
    // moved out by the callback also ends its walk here.
    if (alive.expired() || tree_ != tree) return;
    _enter_tree();
    if (alive.expired() || tree_ != tree) return;
    tree_entered.emit();
    if (alive.expired() || tree_ != tree) return;
    // Goes by index with the size read anew each time, since callbacks may add or remove children
    // and would break an iterator.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->propagate_enter(tree);
}

void Node::propagate_ready() {
    SceneTree* tree = tree_;
    std::weak_ptr<void> alive = lifetime_.token();
    for (size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        // A child that a callback took out of this tree is passed over.
        if (c->tree_ == tree) c->propagate_ready();
        if (alive.expired() || tree_ != tree) return;
    }
    if (ready_) return;
    // Set before the callbacks, so that a walk started from within them does not run them again.
    // propagate_exit leaves it set: a node that comes back to a tree enters again but is not made
    // ready again.
    ready_ = true;
    _ready();
    if (alive.expired() || tree_ != tree) return;
    ready.emit();
}

void Node::propagate_exit() {
    SceneTree* tree = tree_;
    if (!tree) return;
    std::weak_ptr<void> alive = lifetime_.token();
    // Children leave last to first, the reverse of how they entered. A callback may shrink the
    // list, so the index is checked against the size at each step.
    for (size_t i = children_.size(); i-- > 0;) {
        if (i >= children_.size()) continue;
        children_[i]->propagate_exit();
        if (alive.expired()) return;
    }
    _exit_tree();
    if (alive.expired()) return;
    tree_exiting.emit();
    if (alive.expired()) return;
    tree->node_removed.emit(this);
    if (alive.expired()) return;
    tree->impl_->forget(this);
    // Cleared last, so that the node's own exit callbacks still see the tree. A null tree_ also
    // makes a second exit return at once.
    tree_ = nullptr;
}

// --- callbacks ---

void Node::set_process(bool enabled) {
    if (process_ == enabled) return;
    process_ = enabled;
    // The flag picks the list to bring up to date: false for this one, true for the physics one.
    // Input and priority changes mark the whole order dirty instead.
    if (tree_) tree_->impl_->relist(this, false);
}

void Node::set_physics_process(bool enabled) {
    if (physics_process_ == enabled) return;
    physics_process_ = enabled;
    if (tree_) tree_->impl_->relist(this, true);
}

void Node::set_process_input(bool enabled) {
    if (process_input_ == enabled) return;
    process_input_ = enabled;
    if (tree_) tree_->impl_->order_dirty = true;
}

void Node::set_process_priority(int priority) {
    if (process_priority_ == priority) return;
    process_priority_ = priority;
    if (tree_) tree_->impl_->order_dirty = true;
}

void Node::set_physics_priority(int priority) {
    if (physics_priority_ == priority) return;
    physics_priority_ = priority;
    if (tree_) tree_->impl_->order_dirty = true;
}

// --- pause ---

PauseMode Node::effective_pause_mode() const {
    // The nearest mode that is not INHERIT wins, starting with the node's own; when all up to the
    // top inherit, the node is PAUSABLE.
    for (const Node* n = this; n; n = n->parent_)
        if (n->pause_mode_ != PauseMode::INHERIT) return n->pause_mode_;
    return PauseMode::PAUSABLE;
}

bool Node::can_process() const {
    if (!tree_) return false;
    PauseMode mode = effective_pause_mode();
    // PAUSABLE nodes run only while the tree is not paused, WHEN_PAUSED nodes only while it is,
    // ALWAYS nodes in both cases. Outside a tree nothing runs.
    if (tree_->paused()) return mode == PauseMode::WHEN_PAUSED || mode == PauseMode::ALWAYS;
    return mode != PauseMode::WHEN_PAUSED;
}

// --- waits ---

void Node::start(Task task) {
    if (!task.valid()) return;
    Task::Handle h = task.release();
    detail::TaskChain& chain = *h.promise().chain;
    // The owner and its token are set before the first resume, since the body may wait at once and
    // the wait needs to know whose life it hangs on.
    chain.owner = this;
    chain.owner_token = lifetime_.token();
    tasks_.push_back(std::make_unique<TaskHandle>(h));
    // Comes last because the body runs here up to its first wait and may free this node; no member
    // is touched afterwards.
    detail::resume_task(h, h.promise().alive);
}

// Finished tasks stay in the list until reap_tasks, even one that ended within start, so the
// list's size would count too many.
size_t Node::running_tasks() const {
    return size_t(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done(); }));
}

void Node::reap_tasks() {
    std::erase_if(tasks_, [](const auto& t) { return t->done(); });
}

} // namespace kv
