// Writes the generated boot and stage data tree under the folder given (default: the current folder),
// so the program can boot to its title and load a stage without the game's own data.
#include "tests/support/StageDataTree.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        TestSupport::StageDataTree().write(argc > 1 ? argv[1] : ".");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sabrelune_sample_data: %s\n", error.what());
        return 1;
    }
    return 0;
}
