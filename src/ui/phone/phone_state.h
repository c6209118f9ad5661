#pragma once
// The phone's state as the rest of the interface sees it: closed, open, or open with the
// keyboard's focus.

namespace korvane {

enum class PhoneState { CLOSED, OPEN, FOCUS };

} // namespace korvane
