// korvane_screen_refs: the screen contract's captures against their small references.
//   korvane_screen_refs check <captures folder> <references folder>   exit 0 when all match
//   korvane_screen_refs update <captures folder> <references folder> [--keep-others]
//     rewrites the references; --keep-others (after a run of some screens) keeps the
//     references of the screens that were not shot

#include <cstdio>
#include <string>

#include "src/harness/screen_reference.h"

int main(int argc, char** argv) {
    using korvane::ScreenReference;
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool keep_others = argc == 5 && mode == "update" && std::string(argv[4]) == "--keep-others";
    if ((argc != 4 && !keep_others) || (mode != "check" && mode != "update")) {
        std::fprintf(stderr, "usage: %s check|update <captures folder> <references folder> [--keep-others]\n", argv[0]);
        return 2;
    }
    const std::string captures = argv[2], refs = argv[3];
    if (mode == "update") {
        std::string problem;
        auto written = ScreenReference::update(captures, refs, &problem, keep_others);
        if (!written) {
            std::printf("SCREEN_REFS_FAIL %s\n", problem.c_str());
            return 1;
        }
        std::printf("SCREEN_REFS_UPDATED %zu references in %s\n", written->size(), refs.c_str());
        return 0;
    }
    int bad = 0;
    const auto verdicts = ScreenReference::check(captures, refs);
    for (const ScreenReference::Verdict& v : verdicts) {
        std::printf("SCREEN_REF %s mean=%.3f far_share=%.5f %s\n", v.name.c_str(), v.difference.mean,
                    v.difference.large_share, v.problem.empty() ? "ok" : v.problem.c_str());
        if (!v.problem.empty()) ++bad;
    }
    if (verdicts.empty() || bad > 0) {
        std::printf("SCREEN_REFS_FAIL %d of %zu pictures\n", verdicts.empty() ? 0 : bad, verdicts.size());
        return 1;
    }
    std::printf("SCREEN_REFS_OK %zu pictures\n", verdicts.size());
    return 0;
}
