#pragma once
// What the benchmarks that run the real program over the generated sample data share: where the
// program and the sample-data writer sit in the build tree, and a fresh game folder holding the data.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The program sits next to the bench folder in the build tree.
inline std::filesystem::path programPath() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sabrelune";
}

inline std::filesystem::path sampleDataWriterPath() {
    return programPath().parent_path() / "SampleGame" / "sabrelune_sample_data";
}

// A fresh folder under the temporary directory with the settings of a user at 1920x1080 with VSync 1;
// removed with everything in it.
struct GameFolder {
    explicit GameFolder(const std::string& tag) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("sabrelune-" + tag + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        std::filesystem::create_directories(root / "GameData");
        std::ofstream(root / "GameData" / "Config.ini") << "[System]\nWindowMode=0\nWindowWidth=1920\n"
                                                           "WindowHeight=1080\nVSync=1\nFPS=60\n";
    }
    ~GameFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    std::filesystem::path root;
};

// The generated sample data in the folder's game data; false (the benchmark skipped) when the writer is
// missing or failed.
inline bool writeSampleData(benchmark::State& state, const GameFolder& folder) {
    const std::filesystem::path writer = sampleDataWriterPath();
    if (!std::filesystem::exists(writer)) {
        state.SkipWithError("build sabrelune_sample_data first");
        return false;
    }
    const std::string write = "'" + writer.string() + "' '" + folder.root.string() + "' > /dev/null";
    if (std::system(write.c_str()) != 0) {
        state.SkipWithError("the sample data writer failed");
        return false;
    }
    return true;
}
