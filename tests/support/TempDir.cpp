#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace TestSupport {

TempDir::TempDir(bool enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sabrelune-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    _path = pattern;
    if (enter) {
        _previous = std::filesystem::current_path();
        std::filesystem::current_path(_path);
        _entered = true;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (_entered) {
        std::filesystem::current_path(_previous, ec);
    }
    std::filesystem::remove_all(_path, ec);
}

} // namespace TestSupport
