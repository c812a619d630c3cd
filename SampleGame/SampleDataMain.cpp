// Writes the generated sample data set (the boot and stage data tree with a fighting first chapter)
// under the folder given (default: the current folder), so the program can boot to its title and play a
// stage without the game's own data.
#include "SampleGame/SampleStageTree.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        TestSupport::SampleStageTree().write(argc > 1 ? argv[1] : ".");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sabrelune_sample_data: %s\n", error.what());
        return 1;
    }
    return 0;
}
