// The engine as one library: see the folders under engine/ for its parts.
namespace kv {
const char* engine_name() { return "korvane-engine"; }
} // namespace kv
