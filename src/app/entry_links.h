#pragma once
// The optional harness components that the entry script creates by path. The links of the
// menu and the summary it shows live with the other screen links (src/ui/hub/ui_screen_links.h);
// a scene whose root does not implement its link is still shown, only the links are skipped.

#include "src/ui/hub/ui_screen_links.h"

namespace korvane {

class EntryScript;

// A scripted-run component (capture, screen contract, sweep, statistics): it keeps the
// entry node and runs by itself from then on.
class HarnessComponent {
public:
    virtual ~HarnessComponent() = default;
    virtual void setup(EntryScript& entry) = 0;
};

} // namespace korvane
