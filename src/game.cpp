// The game as one library: see the folders under src/ for its parts.
namespace korvane {
const char* game_name() { return "korvane"; }
} // namespace korvane
