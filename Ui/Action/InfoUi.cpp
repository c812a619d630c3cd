/*
 * Shows a main and a sub text for a limited time, then hides them. Show copies the keys, builds
 * both texts and plays "in"; Update counts the time down, calls Close at zero and goes back to
 * idle once "out" has ended. The keys stay stored so that Update can rebuild the texts when the
 * text language changes, whatever the state.
 */
#include "Ui/Action/InfoUi.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"

#include <cstdio>

namespace {

// Null gives an empty key, and text beyond 63 characters is cut to leave room for the terminator.
void copyKey(char (&to)[CInfoUi::kTextCapacity], const char* from) {
    std::snprintf(to, sizeof to, "%s", from != nullptr ? from : "");
}

} // namespace

void CRightUpJoint::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CRightUpJoint");
}

void CInfoUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CInfoUi");
}

CRightUpJoint* CInfoUi::Holder() const {
    return dynamic_cast<CRightUpJoint*>(getParent());
}

void CInfoUi::Reset() {
    state = kIdle;
    mainKey[0] = '\0';
    subKey[0] = '\0';
}

void CInfoUi::BuildTexts() {
    // The stored wave counts from 0: a value of 2 is shown as 3.
    const int wave = GetGame() != nullptr ? Var("NowSurvivalWave") + 1 : 1;
    const char* sub = subKey[0] != '\0' ? GetGameText(0, subKey, 0) : nullptr;
    // A data text used as a format goes through the checked formatter.
    FormatIntegers(subText, static_cast<int>(sizeof subText), sub != nullptr ? sub : "", &wave, 1);
    AssignText(subText, 0);
    const char* main = mainKey[0] != '\0' ? GetGameText(5, mainKey, 0) : nullptr;
    copyKey(mainText, main);
    AssignText(mainText, 1);
}

void CInfoUi::Show(const InfoParam& param) {
    if (param.mainKey == nullptr && param.subKey == nullptr) {
        return;
    }
    copyKey(mainKey, param.mainKey);
    copyKey(subKey, param.subKey);
    displayTime = param.displayTime;
    if (displayTime < 0.0f && GetGame() != nullptr) {
        displayTime = VarFloat("DispInfomationFrame");
    }
    // Recorded before building, so the next Update does not see a language change and build again.
    textLanguage = CGameCom::GetTextLanguageIndex();
    BuildTexts();
    if (CRightUpJoint* holder = Holder()) {
        holder->ResetDisplay();
    }
    PlayAnim("in");
    setRender(true, true);
    state = kDisplaying;
}

void CInfoUi::Close() {
    if (state != kIdle) {
        PlayUnlessCurrent("out");
        state = kClosing;
    }
}

void CInfoUi::Update(float step) {
    CActUiBase::update(step);
    if (state == kDisplaying) {
        displayTime -= step;
        if (displayTime <= 0.0f) {
            // The state is now closing, but the end of "out" is first tested in the next update.
            Close();
        }
    } else {
        setRender(false, true);
        if (state == kClosing && IsEndAnim()) {
            ResetDisplay();
            if (CRightUpJoint* holder = Holder()) {
                holder->ResetDisplay();
            }
            state = kIdle;
        }
    }
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    if (language != textLanguage) {
        textLanguage = language;
        BuildTexts();
    }
}
