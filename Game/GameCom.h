#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class IEvent;

// The game context. Least form: the fields the framework reads and the flow-script name; the save
// image, variable store and accessors belong to the full game flow.
class CGameCom {
public:
    CGameCom();

    // Null allowed: gives hash 0 and an empty text.
    void SetFlowScriptName(const char* text);
    const CStringHash& GetFlowScriptName() const { return _flowScriptName; }

    IEvent* eventObject = nullptr;
    std::int32_t currentChapter = 0;

private:
    CStringHash _flowScriptName;
};
