// Interface toolkit: layout and draw-list build of a screen of 300 controls, per frame.
// A settings-like screen: a scrolling column of 60 rows, each an HBox holding a label,
// a value label, a progress bar and a button (5 controls a row).

#include <string>

#include <benchmark/benchmark.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/v_box.h"

namespace {

struct Screen {
    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    kv::VBox* column = nullptr;
    std::vector<kv::Label*> values;

    Screen() {
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        column = tree.root()->add_new_child<kv::VBox>("Settings");
        column->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT, 20.f);
        for (int i = 0; i < 60; ++i) {
            auto* row = column->add_new_child<kv::HBox>("Row_" + std::to_string(i));
            auto* name = row->add_new_child<kv::Label>("Name", "R\u00e9glage " + std::to_string(i));
            name->set_h_size_flags(kv::SIZE_EXPAND_FILL);
            values.push_back(row->add_new_child<kv::Label>("Value", std::to_string(i * 10) + "\u00a0%"));
            auto* bar = row->add_new_child<kv::ProgressBar>("Bar");
            bar->set_show_percentage(false);
            bar->set_custom_minimum_size({120, 8});
            bar->set_value(i);
            row->add_new_child<kv::Button>("Reset", "D\u00e9faut");
        }
        gui->layout();
    }
};

// One value changes each frame: the screen is laid out again.
void BM_UiLayout300(benchmark::State& state) {
    Screen s;
    int frame = 0;
    for (auto _ : state) {
        s.values[size_t(frame % 60)]->set_text(std::to_string(frame % 1000) + "\u00a0%");
        s.gui->layout();
        ++frame;
    }
}
BENCHMARK(BM_UiLayout300)->Unit(benchmark::kMicrosecond);

// The draw list of the whole screen, built again (text shaped, glyphs from the atlas).
void BM_UiDrawList300(benchmark::State& state) {
    Screen s;
    kv::Canvas canvas;
    for (auto _ : state) {
        canvas.clear();
        s.gui->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["commands"] = double(canvas.commands().size());
    state.counters["batches"] = double(canvas.batches().size());
}
BENCHMARK(BM_UiDrawList300)->Unit(benchmark::kMicrosecond);

// A whole frame: a change, layout, then the draw list.
void BM_UiFrame300(benchmark::State& state) {
    Screen s;
    int frame = 0;
    for (auto _ : state) {
        s.values[size_t(frame % 60)]->set_text(std::to_string(frame % 1000) + "\u00a0%");
        benchmark::DoNotOptimize(s.gui->build_canvas().indices().data());
        ++frame;
    }
}
BENCHMARK(BM_UiFrame300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
