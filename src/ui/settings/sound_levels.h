#pragma once
// What the settings need of the game's sound: the volume rows (one per mixer bus the
// player can set, "sound/<id>" in the settings), and setting a row's bus from a linear
// level. The sound library installs its own; without one (unit tests, a build without
// sound) a stand-in answers the five built-in rows and reaches no mixer.

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class SoundLevels {
public:
    struct Row {
        std::string id;
        std::string label_key;
        double default_linear = 1.0;
    };

    virtual ~SoundLevels() = default;

    // The volume rows, built-in ones first, then those registered at run time.
    virtual std::vector<Row> rows() const = 0;
    // Makes sure the mixer buses exist.
    virtual void ensure_buses() = 0;
    // Sets the row's bus for the linear level v; false for an unknown row or bus.
    virtual bool apply_linear(const std::string& id, double v) = 0;
    // Every bus back to its design level.
    virtual void reset_bus_levels() = 0;

    // The row with that id, or nothing.
    std::optional<Row> find(const std::string& id) const;

    // The installed levels, or the stand-in. Main thread only.
    static SoundLevels& current();
    // Installs `levels` (not owned; null restores the stand-in).
    static void install(SoundLevels* levels);
};

// The five built-in rows, no mixer: applying only remembers the last level of each row.
class BuiltinSoundLevels : public SoundLevels {
public:
    std::vector<Row> rows() const override;
    void ensure_buses() override {}
    bool apply_linear(const std::string& id, double v) override;
    void reset_bus_levels() override { applied_.clear(); }

    // What `apply_linear` was last given per row (tests).
    std::vector<std::pair<std::string, double>> applied_;
};

} // namespace korvane
