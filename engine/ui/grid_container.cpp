/*
 * Arranges children in a grid by measuring column and row tracks, then giving each child its cell.
 * measure() serves both passes: _minimum_size() sums the tracks and gaps, while _sort_children()
 * first widens the expanding tracks to fill the spare room. A cell follows from the child's index
 * among the visible children, so hiding one shifts the later ones back.
 */
#include "engine/ui/grid_container.h"

#include <algorithm>
#include <cmath>

namespace kv {

GridContainer::GridContainer(std::string name, int columns)
    : Container(std::move(name)), columns_(std::max(columns, 1)) {}

void GridContainer::set_columns(int columns) {
    // At least one column, since measure() and _sort_children() divide by the count.
    columns_ = std::max(columns, 1);
    update_minimum_size();
}

void GridContainer::set_separation(int h, int v) {
    h_sep_ = h;
    v_sep_ = v;
    update_minimum_size();
}

int GridContainer::h_separation() const { return h_sep_ >= 0 ? h_sep_ : theme_constant("h_separation"); }
int GridContainer::v_separation() const { return v_sep_ >= 0 ? v_sep_ : theme_constant("v_separation"); }

GridContainer::Tracks GridContainer::measure() const {
    std::vector<Control*> kids = visible_children();
    Tracks t;
    // Rounds up: 5 children in 3 columns give (5 + 2) / 3 = 2 rows. With fewer children than
    // columns only the used columns become tracks, so empty ones add no width or gap.
    size_t cols = size_t(columns_), rows = (kids.size() + cols - 1) / cols;
    t.col_w.assign(std::min(cols, kids.size()), 0.f);
    t.col_expand.assign(t.col_w.size(), false);
    t.row_h.assign(rows, 0.f);
    t.row_expand.assign(rows, false);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        glm::vec2 m = kids[i]->combined_minimum_size();
        t.col_w[c] = std::max(t.col_w[c], m.x);
        t.row_h[r] = std::max(t.row_h[r], m.y);
        if (kids[i]->h_size_flags() & SIZE_EXPAND) t.col_expand[c] = true;
        if (kids[i]->v_size_flags() & SIZE_EXPAND) t.row_expand[r] = true;
    }
    return t;
}

glm::vec2 GridContainer::_minimum_size() const {
    Tracks t = measure();
    glm::vec2 m(0.f);
    for (float w : t.col_w)
        m.x += w;
    for (float h : t.row_h)
        m.y += h;
    if (t.col_w.size() > 1) m.x += float(h_separation()) * float(t.col_w.size() - 1);
    if (t.row_h.size() > 1) m.y += float(v_separation()) * float(t.row_h.size() - 1);
    return m;
}

void GridContainer::_sort_children() {
    std::vector<Control*> kids = visible_children();
    // With no tracks, the size() - 1 below would wrap around, being unsigned.
    if (kids.empty()) return;
    Tracks t = measure();
    // Spare room goes equally to the expanding tracks.
    auto share = [](std::vector<float>& len, const std::vector<bool>& expand, float total) {
        float used = 0.f;
        int n = 0;
        for (size_t i = 0; i < len.size(); ++i) {
            used += len[i];
            if (expand[i]) ++n;
        }
        // Without spare room the tracks keep their minimum sizes and may run past the rect.
        if (n == 0 || total <= used) return;
        float extra = (total - used) / float(n);
        for (size_t i = 0; i < len.size(); ++i)
            if (expand[i]) len[i] += extra;
    };
    const float hs = float(h_separation()), vs = float(v_separation());
    share(t.col_w, t.col_expand, size().x - hs * float(t.col_w.size() - 1));
    share(t.row_h, t.row_expand, size().y - vs * float(t.row_h.size() - 1));
    std::vector<float> col_x(t.col_w.size()), row_y(t.row_h.size());
    float at = 0.f;
    for (size_t c = 0; c < col_x.size(); ++c) {
        col_x[c] = at;
        at += t.col_w[c] + hs;
    }
    at = 0.f;
    for (size_t r = 0; r < row_y.size(); ++r) {
        row_y[r] = at;
        at += t.row_h[r] + vs;
    }
    size_t cols = size_t(columns_);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        // Rounds the edges, not the widths, so cells meet without drifting: three gapless tracks
        // of 33.33 have edges 0, 33, 67, 100 and widths 33, 34, 33.
        float x0 = std::round(col_x[c]), x1 = std::round(col_x[c] + t.col_w[c]);
        float y0 = std::round(row_y[r]), y1 = std::round(row_y[r] + t.row_h[r]);
        fit_child(kids[i], Rect2(x0, y0, x1 - x0, y1 - y0));
    }
}

} // namespace kv
