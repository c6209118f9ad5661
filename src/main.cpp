// Korvane: creates the engine from the command line, runs it, and returns its exit code.

#include "engine/app/app.h"

int main(int argc, char** argv) {
    kv::App app(argc, argv);
    app.os().set_window_title("Korvane");
    if (!app.open()) return 1;
    return app.run();
}
