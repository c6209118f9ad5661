/*
 * Places the visible children one after another along one axis and computes the minimum size they
 * need. Vectors are indexed by axis and cross, so the same code serves rows and columns. A new
 * separation changes the minimum size and updates it, while a new alignment only moves children
 * and queues a layout.
 */
#include "engine/ui/box_container.h"

#include <cmath>
#include <vector>

namespace kv {

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), vertical_(vertical) {}

void BoxContainer::set_separation(int px) {
    separation_ = px;
    update_minimum_size();
}

int BoxContainer::separation() const { return separation_ >= 0 ? separation_ : theme_constant("separation"); }

void BoxContainer::set_alignment(Alignment a) {
    alignment_ = a;
    queue_layout();
}

glm::vec2 BoxContainer::_minimum_size() const {
    int axis = vertical_ ? 1 : 0, cross = 1 - axis;
    glm::vec2 m(0.f);
    int n = 0;
    for (Control* c : visible_children()) {
        glm::vec2 cm = c->combined_minimum_size();
        m[axis] += cm[axis];
        m[cross] = std::max(m[cross], cm[cross]);
        ++n;
    }
    // Gaps lie between children, so an empty box must not subtract one. A row of minimums 40x20
    // and 60x30 with separation 4 needs 104x30.
    if (n > 1) m[axis] += float(separation() * (n - 1));
    return m;
}

void BoxContainer::_sort_children() {
    std::vector<Control*> kids = visible_children();
    if (kids.empty()) return;
    int axis = vertical_ ? 1 : 0, cross = 1 - axis;
    const float sep = float(separation());
    const float avail = size()[axis] - sep * float(kids.size() - 1);
    std::vector<float> len(kids.size());
    std::vector<bool> grows(kids.size(), false);
    float fixed = 0.f;
    for (size_t i = 0; i < kids.size(); ++i) {
        len[i] = kids[i]->combined_minimum_size()[axis];
        int flags = vertical_ ? kids[i]->v_size_flags() : kids[i]->h_size_flags();
        // An expanding child whose stretch ratio is zero counts as fixed and keeps its minimum.
        grows[i] = (flags & SIZE_EXPAND) != 0 && kids[i]->stretch_ratio() > 0.f;
        if (!grows[i]) fixed += len[i];
    }
    // Share the room of the expanding children by ratio; one whose minimum is larger than
    // its share keeps its minimum and leaves the sharing.
    float room = avail - fixed;
    bool any = false;
    for (bool g : grows)
        any = any || g;
    if (any) {
        // A child that drops out changes both the room and the ratio sum, so the check starts over
        // until a pass drops none. With size 300, separation 10 and minimums 50 (fixed), 40 and
        // 150 (both ratio 1), the room is 280 - 50 = 230 and each share 115. The 150 drops out,
        // the room becomes 80, and the other child gets 80.
        for (bool settled = false; !settled;) {
            settled = true;
            float ratio = 0.f;
            for (size_t i = 0; i < kids.size(); ++i)
                if (grows[i]) ratio += kids[i]->stretch_ratio();
            if (ratio <= 0.f) break;
            for (size_t i = 0; i < kids.size(); ++i) {
                if (!grows[i]) continue;
                float share = room * kids[i]->stretch_ratio() / ratio;
                if (share < len[i]) {
                    grows[i] = false;
                    room -= len[i];
                    settled = false;
                    break;
                }
            }
            if (settled)
                for (size_t i = 0; i < kids.size(); ++i)
                    if (grows[i]) len[i] = room * kids[i]->stretch_ratio() / ratio;
        }
    }
    float total = sep * float(kids.size() - 1);
    for (float l : len)
        total += l;
    float start = 0.f;
    if (!any && total < size()[axis]) {
        if (alignment_ == Alignment::CENTER) start = std::floor((size()[axis] - total) * 0.5f);
        if (alignment_ == Alignment::END) start = size()[axis] - total;
    }
    float at = start;
    for (size_t i = 0; i < kids.size(); ++i) {
        // Edges are rounded, not lengths, so fractions do not pile up: three lengths of 33.33
        // without separation end at 33, 67 and 100.
        float a = std::round(at), b = std::round(at + len[i]);
        Rect2 cell;
        cell.position[axis] = a;
        cell.size[axis] = b - a;
        cell.position[cross] = 0.f;
        cell.size[cross] = size()[cross];
        fit_child(kids[i], cell);
        at += len[i] + sep;
    }
}

} // namespace kv
