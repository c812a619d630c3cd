#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace TestSupport {

// Installed in every test binary (TestMain.cpp): after each case it restores what a case may leave
// behind, so a whole binary gives the same results as each case alone.
class ResetEnvironment : public ::testing::EmptyTestEventListener {
public:
    ResetEnvironment();
    void OnTestEnd(const ::testing::TestInfo& test) override;

    // Every singleton and registered module state, the platform stand-ins, the assertion handler
    // and the clocks, and the current directory given at construction.
    void reset() const;

private:
    std::filesystem::path _startDirectory;
};

} // namespace TestSupport
