// Writes the generated boot data tree under the folder given (default: the current folder), so the
// program can boot to its title without the game's own data.
#include "tests/support/BootDataTree.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        TestSupport::BootDataTree().write(argc > 1 ? argv[1] : ".");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sabrelune_sample_data: %s\n", error.what());
        return 1;
    }
    return 0;
}
