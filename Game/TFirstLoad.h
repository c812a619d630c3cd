#pragma once
// Least form: the boot loader holds its boot catalogue, binds "UpdateColorGrading" on the application
// hub and clears the colour grading when destroyed; the boot steps, the game context and the other
// resident objects and handlers come with the boot loader.

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <string>

class TFirstLoad : public CTask {
public:
    explicit TFirstLoad(IEvent* applicationHub);
    ~TFirstLoad() override;

    std::int32_t first() override { return Idle; }

    // "UpdateColorGrading": the table of that name in the loaded "color_grading" pack, or none when the
    // pack or the name is absent ("None"), goes to the kit through a TUpdateColorGrading child.
    // Update thread.
    void onUpdateColorGrading(const std::string& name);

    CFileCatalog& GetCatalog() { return _catalog; }

private:
    CFileCatalog _catalog;
    // Every handler bound on the application hub goes with it.
    CEventDeleter _binding;
    IEvent* _applicationHub;
};
