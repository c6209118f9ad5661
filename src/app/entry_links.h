#pragma once
// The optional harness components that the entry script creates by path implement
// HarnessComponent (src/harness/harness_component.h). The links of the menu and the summary it
// shows live with the other screen links (src/ui/hub/ui_screen_links.h); a scene whose root
// does not implement its link is still shown, only the links are skipped.

#include "src/harness/harness_component.h"
#include "src/ui/hub/ui_screen_links.h"
