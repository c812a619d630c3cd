#pragma once

#include "Ui/Action/ActUiBase.h"

// The HUD widgets whose own behaviour comes with the remaining HUD parts. Each is created by the HUD
// controller under its class name and registers it after the base chain, so look-ups by class find it.
// Least form: each behaves as a plain CActUiBase (the CScriptUi update and behaviour rules only).
// Threads: Update thread.

#define SABRELUNE_HUD_WIDGET(Name)                                                                           \
    class Name : public CActUiBase {                                                                         \
    public:                                                                                                  \
        void registerClassNames() override {                                                                 \
            CActUiBase::registerClassNames();                                                                \
            registerClassName(#Name);                                                                        \
        }                                                                                                    \
        const char* getClassName() const override { return #Name; }                                          \
    }

SABRELUNE_HUD_WIDGET(CPinchFilterUi);
SABRELUNE_HUD_WIDGET(CComboJointUi);
SABRELUNE_HUD_WIDGET(CKillUi);
SABRELUNE_HUD_WIDGET(CComboUi);
SABRELUNE_HUD_WIDGET(CPhaseUi);
SABRELUNE_HUD_WIDGET(CCoolTimingBlueUi);
SABRELUNE_HUD_WIDGET(CCoolTimingCursorUi);
SABRELUNE_HUD_WIDGET(CMailUi);
SABRELUNE_HUD_WIDGET(CItemUi);
SABRELUNE_HUD_WIDGET(CLockonUi);
SABRELUNE_HUD_WIDGET(CCoolFinishUi);
SABRELUNE_HUD_WIDGET(CDestinationUi);

#undef SABRELUNE_HUD_WIDGET

// The chapter name (widget 97). Least form: serves the context's chapter-name request (1 becomes 2)
// without showing a name, so the request is answered once; the name itself comes with the remaining
// HUD parts.
class ChapterNameUI : public CActUiBase {
public:
    void registerClassNames() override {
        CActUiBase::registerClassNames();
        registerClassName("ChapterNameUI");
    }
    const char* getClassName() const override { return "ChapterNameUI"; }
    void update(float step) override;
};

// The cool-timing gauge with the parts the controller hands it. Least form: keeps its parts and its
// two cursor values; the gauge's own behaviour comes with the remaining HUD parts.
class CCoolTimingUi : public CActUiBase {
public:
    void registerClassNames() override {
        CActUiBase::registerClassNames();
        registerClassName("CCoolTimingUi");
    }
    const char* getClassName() const override { return "CCoolTimingUi"; }
    void SetParts(CActUiBase* blue0, CActUiBase* blue1, CActUiBase* cursor, CActUiBase* part) {
        _blue[0] = blue0;
        _blue[1] = blue1;
        _cursor = cursor;
        _part = part;
        _cursorValues[0] = 0.0f;
        _cursorValues[1] = 0.0f;
    }
    CActUiBase* GetCursor() const { return _cursor; }

private:
    CActUiBase* _blue[2] = {nullptr, nullptr};
    CActUiBase* _cursor = nullptr;
    CActUiBase* _part = nullptr;
    float _cursorValues[2] = {0.0f, 0.0f};
};
