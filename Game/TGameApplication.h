#pragma once

#include <cstdint>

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

    CFileCatalog& GetCatalog() { return _catalog; }
    CEvent& GetEvent() { return _event; }
    TXelEngine* GetEngine() const { return _engine; }
    TGameFlow* GetGameFlow() const { return _gameFlow; }

private:
    CFileCatalog _catalog;
    CEvent _event;
    TXelEngine* _engine = nullptr;
    TGameFlow* _gameFlow = nullptr;
};
