#include "Ui/TutorialViewer.h"

#include "Xellib/Source/System/Singleton.h"

CTutorialViewer* CTutorialViewer::GetCommon() {
    return &Xellib::Singleton<CTutorialViewer>::instance();
}
