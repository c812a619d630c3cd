// Writes the sample game (the boot and stage data tree with a fighting first chapter, and the road
// scripts that play it) under the folder given (default: the current folder), so the program can boot
// to its title and play a stage without the game's own data.
#include "SampleGame/SampleRoads.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        TestSupport::WriteSampleGame(argc > 1 ? argv[1] : ".");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sabrelune_sample_data: %s\n", error.what());
        return 1;
    }
    return 0;
}
