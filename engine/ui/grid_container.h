#pragma once
// GridContainer: children in rows of `columns` cells, filled left to right. A column is as
// wide as its widest child and a row as tall as its tallest; columns (rows) holding a child
// that EXPANDs horizontally (vertically) share the spare room equally. Gaps: h_separation
// and v_separation (negative: theme constants "h_separation", "v_separation").

#include "engine/ui/container.h"

namespace kv {

class GridContainer : public Container {
public:
    explicit GridContainer(std::string name = "GridContainer", int columns = 1);

    void set_columns(int columns);
    int columns() const { return columns_; }
    void set_separation(int h, int v);
    int h_separation() const;
    int v_separation() const;

    std::string_view theme_type() const override { return "GridContainer"; }

protected:
    void _sort_children() override;
    glm::vec2 _minimum_size() const override;

private:
    struct Tracks {
        std::vector<float> col_w, row_h;
        std::vector<bool> col_expand, row_expand;
    };
    Tracks measure() const;

    int columns_;
    int h_sep_ = -1, v_sep_ = -1;
};

} // namespace kv
