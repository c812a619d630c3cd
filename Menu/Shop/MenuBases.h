#pragma once

#include "Menu/MenuPieces.h"

#include <array>
#include <cstdint>
#include <vector>

class CScriptUi;

// A widget of a list menu: a state and the child widgets it passes visibility and updates down to.
// Widgets are created, updated and driven on the Update thread.
class MenuUIBase {
public:
    MenuUIBase() = default;
    virtual ~MenuUIBase() = default;
    MenuUIBase(const MenuUIBase&) = delete;
    MenuUIBase& operator=(const MenuUIBase&) = delete;

    virtual void Setup() {}
    // Each child's.
    virtual void SetVisible(bool visible);
    virtual void SetState(std::int32_t value) { state = value; }
    virtual void Open() {}
    virtual void Close() {}
    // UpdateSelf, then each child in order.
    virtual void Update();
    virtual void UpdateSelf() {}

    // 2 the selector takes input itself, 3 its nested selector does; the shop adds 0 idle, 1 opening and
    // 4 closing.
    std::int32_t state = 0;
    // Not owned: the children are members of the widget that appends them.
    std::vector<MenuUIBase*> children;
};

// A widget on one screen element, playing its animations through a table of nine names; entries 6, 7
// and 8 call a hook when they end.
class MenuItemBase : public MenuUIBase {
public:
    static constexpr std::int32_t kAnimCount = 9;

    // The element's whole subtree; children are not visited.
    void SetVisible(bool visible) override;
    // Tracked completion of the entry playing.
    void UpdateSelf() override;
    // Plays entry n and queues entry m (queued even when n has no name); false for an unnamed entry.
    virtual bool PlayAnim(std::int32_t n, std::int32_t m);
    virtual void OnAnim6End() {}
    virtual void OnAnim7End() {}
    virtual void OnAnim8End() {}

    // Entry 0 stays null ("none").
    std::array<const char*, kAnimCount> animNames{};
    std::int32_t curAnim = 0;
    std::int32_t nextAnim = 0;
    // Not owned; bound at set-up by name and elementIndex.
    CScriptUi* element = nullptr;
    std::int32_t elementIndex = 0;
};

// A widget with a list cursor that reacts to the six menu presses itself (state 2) or passes them to a
// nested selector (state 3), and hands control back to its owner through two callbacks.
class MenuSelectorBase : public MenuItemBase {
public:
    // A callable on an untyped pointer with the pointer to pass; empty or holding both.
    struct MenuCallback {
        void (*call)(void*) = nullptr;
        void* pointer = nullptr;

        void Set(void (*function)(void*), void* argument) {
            call = function;
            pointer = argument;
        }
        bool IsSet() const { return call != nullptr; }
        void operator()() const {
            if (call != nullptr) {
                call(pointer);
            }
        }
    };

    // The selector's own reactions; derived widgets override these, never the dispatch below.
    virtual void OnUp() {}
    virtual void OnDown() {}
    virtual void OnLeft() {}
    virtual void OnRight() {}
    virtual void OnDecide() {}
    virtual void OnCancel() {}
    // What owners call on a press.
    void Up();
    void Down();
    void Left();
    void Right();
    void Decide();
    void Cancel();

    CListCursor cursor;
    MenuCallback onChanged;
    MenuCallback onClosed;
    // Not owned: the input target in state 3.
    MenuSelectorBase* nested = nullptr;

private:
    void dispatch(void (MenuSelectorBase::*reaction)(), void (MenuSelectorBase::*forward)());
};
