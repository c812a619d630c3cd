#include "Ui/Action/ChapterClearUi.h"

void CChapterClearUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CChapterClearUi");
}

void CChapterClearUi::OnInit() {
    playing = 0;
}

void CChapterClearUi::Start(std::int32_t type) {
    logoType = type;
    // A logo that was never built into the HUD has nothing to play; waiters move on.
    if (getParent() == nullptr) {
        playing = 0;
        return;
    }
    playing = 1;
    PlayAnim("oneshot");
    SetRenderTree(true);
}

void CChapterClearUi::update(float step) {
    CActUiBase::update(step);
    if (playing != 0 && IsCurrentEnded("oneshot")) {
        playing = 0;
        SetRenderTree(false);
        ResetDisplay();
    }
}
