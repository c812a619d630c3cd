#include "Menu/Shop/MenuBases.h"

#include "Ui/ScriptUi.h"

void MenuUIBase::SetVisible(bool visible) {
    for (MenuUIBase* child : children) {
        child->SetVisible(visible);
    }
}

void MenuUIBase::Update() {
    UpdateSelf();
    for (MenuUIBase* child : children) {
        child->Update();
    }
}

void MenuItemBase::SetVisible(bool visible) {
    if (element != nullptr) {
        element->setRender(visible, true);
    }
}

void MenuItemBase::UpdateSelf() {
    if (element == nullptr || !element->IsEndAnim() || curAnim == 0) {
        return;
    }
    switch (curAnim) {
    case 6:
        OnAnim6End();
        break;
    case 7:
        OnAnim7End();
        break;
    case 8:
        OnAnim8End();
        break;
    default:
        break;
    }
    // A hook that played an entry with nothing queued leaves it untracked here.
    const std::int32_t next = nextAnim;
    curAnim = 0;
    if (next != 0) {
        PlayAnim(next, 0);
    }
}

bool MenuItemBase::PlayAnim(std::int32_t n, std::int32_t m) {
    nextAnim = m;
    if (n < 0 || n >= kAnimCount || animNames[static_cast<std::size_t>(n)] == nullptr) {
        return false;
    }
    curAnim = n;
    if (element != nullptr) {
        element->PlayAnim(animNames[static_cast<std::size_t>(n)]);
    }
    return true;
}

void MenuSelectorBase::dispatch(void (MenuSelectorBase::*reaction)(), void (MenuSelectorBase::*forward)()) {
    if (state == 2) {
        (this->*reaction)();
    } else if (state == 3 && nested != nullptr) {
        (nested->*forward)();
    }
}

void MenuSelectorBase::Up() {
    dispatch(&MenuSelectorBase::OnUp, &MenuSelectorBase::Up);
}

void MenuSelectorBase::Down() {
    dispatch(&MenuSelectorBase::OnDown, &MenuSelectorBase::Down);
}

void MenuSelectorBase::Left() {
    dispatch(&MenuSelectorBase::OnLeft, &MenuSelectorBase::Left);
}

void MenuSelectorBase::Right() {
    dispatch(&MenuSelectorBase::OnRight, &MenuSelectorBase::Right);
}

void MenuSelectorBase::Decide() {
    dispatch(&MenuSelectorBase::OnDecide, &MenuSelectorBase::Decide);
}

void MenuSelectorBase::Cancel() {
    dispatch(&MenuSelectorBase::OnCancel, &MenuSelectorBase::Cancel);
}
