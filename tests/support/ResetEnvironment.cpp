#include "tests/support/ResetEnvironment.h"

#include <system_error>

#include "Platform/Testing.h"
#include "Xellib/Source/System/Assert.h"
#include "Xellib/Source/System/Singleton.h"

namespace TestSupport {

// Remembers the directory current at construction, so this object must be created before a test
// changes it.
ResetEnvironment::ResetEnvironment() : _startDirectory(std::filesystem::current_path()) {}

void ResetEnvironment::OnTestEnd(const ::testing::TestInfo&) {
    reset();
}

void ResetEnvironment::reset() const {
    // Singletons first: their destructors still talk to the stand-ins.
    Xellib::resetSingletonsForTesting();
    Platform::Windows::Testing::resetUser();
    Platform::Windows::Testing::resetKernel();
    Platform::Windows::Testing::resetCursor();
    Platform::Input::Testing::resetInput();
    Platform::D3D11::Testing::reset();
    Platform::Store::Testing::reset();
    SoundKit::Testing::reset();
    MovieKit::Testing::reset();
    Platform::setFileSyncForTesting(nullptr);
    Xellib::setAssertHandler(nullptr);
    // With an error code, a failed directory change does not throw out of the end-of-test
    // callback.
    std::error_code error;
    std::filesystem::current_path(_startDirectory, error);
}

} // namespace TestSupport
