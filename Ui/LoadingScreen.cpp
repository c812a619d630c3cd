#include "Ui/LoadingScreen.h"

#include "Xellib/Source/System/Singleton.h"

CLoadingScreen* CLoadingScreen::GetInstance() {
    return &Xellib::Singleton<CLoadingScreen>::instance();
}
