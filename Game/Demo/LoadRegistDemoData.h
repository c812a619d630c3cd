#pragma once

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>
#include <string>

// Loads one cutscene package file into its own catalogue and registers the pack's first cutscene
// package under the cutscene's name, then posts its done code to the parent theater and finishes. A
// file the file list lacks, a file that did not load, a pack without a cutscene package or with a
// damaged one registers nothing (logged) and still posts the code, so the theater never waits for ever.
// Map: first (request, idle) -> event 1 from its loader (register, post, finish). Update thread.
class TLoadRegistDemoData : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    static constexpr std::uint64_t kCatalogBytes = 0x4000000;
    static constexpr std::int32_t kLoaded = 1;

    TLoadRegistDemoData(std::int32_t doneCode, std::string packageName, std::string demoName)
        : doneCode(doneCode), packageName(std::move(packageName)), demoName(std::move(demoName)) {}

    std::int32_t first() override;
    std::int32_t event(std::int32_t argument) override;

    std::int32_t doneCode;
    std::string packageName;
    std::string demoName;

private:
    void regist();
    std::int32_t finish();

    // Declared last: released first, with everything it loaded.
    CFileCatalog _catalog;
};
