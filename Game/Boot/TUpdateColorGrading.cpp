#include "Game/Boot/TUpdateColorGrading.h"

#include "PostEffect/Yebis.h"

void TUpdateColorGrading::sync() {
    Yebis::setColorGradingTexture(_texture);
    setState(Finished);
}
