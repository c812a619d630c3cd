#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

class TXelEngine;
class TGameFlow;

// The application task: root of the task tree, owner of the application's file catalogue and of the
// hub on which the application's children register their handlers.
// first, update and event run on the Update thread, draw on the main thread.
class TGameApplication : public CTask {
public:
    TGameApplication();
    ~TGameApplication() override;

    std::int32_t first() override;
    std::int32_t update() override;
    void draw() override;
    std::int32_t event(std::int32_t argument) override;

    // The fifteen font sets: three typefaces for each of the five text languages.
    struct FontEntry {
        const char* name;
        const char* image;
        const char* table;
    };
    static constexpr std::size_t kFontSetCount = 15;
    static const std::array<FontEntry, kFontSetCount> kFontSets;

    CFileCatalog& GetCatalog() { return _catalog; }
    // The start-up steps first has taken, in order.
    const std::vector<std::string>& GetStartupSteps() const { return _startupSteps; }
    CEvent& GetEvent() { return _event; }
    TXelEngine* GetEngine() const { return _engine; }
    TGameFlow* GetGameFlow() const { return _gameFlow; }

private:
    // Blocks the Update thread until every font file has loaded or failed.
    void setUpFonts();

    CFileCatalog _catalog;
    CEvent _event;
    TXelEngine* _engine = nullptr;
    TGameFlow* _gameFlow = nullptr;
    std::vector<std::string> _startupSteps;
};
