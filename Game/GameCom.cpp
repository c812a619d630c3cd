#include "Game/GameCom.h"

CGameCom::CGameCom() : _flowScriptName("test_00spt") {}

void CGameCom::SetFlowScriptName(const char* text) {
    _flowScriptName = CStringHash(text);
}
