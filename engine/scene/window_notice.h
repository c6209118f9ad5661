#pragma once
// What the window and the system tell the game besides input: the window lost the focus (or
// the application went to the background), the system asked to go back (a phone's back
// button or gesture), or the window was asked to close. The platform's event source reports
// them and the main loop passes them to SceneTree::window_notice.

namespace kv {

enum class WindowNotice { FOCUS_OUT, GO_BACK_REQUEST, CLOSE_REQUEST };

} // namespace kv
