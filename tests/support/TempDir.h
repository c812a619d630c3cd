#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

// A fresh folder per test, removed with everything in it when the test ends. With enter=true the
// process works inside it (the game's folder is the current directory) until the test ends.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& relative) const { return _path / relative; }

private:
    std::filesystem::path _path;
    std::filesystem::path _previous;
    bool _entered = false;
};

} // namespace TestSupport
