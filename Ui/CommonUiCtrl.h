#pragma once

class CGameCom;

// Least form: the common screen controller's global pointer and its game context; the screens come
// with the UI framework. Update thread.
class CCommonUiCtrl {
public:
    // Stores this controller in the global pointer; the destructor clears it.
    CCommonUiCtrl();
    ~CCommonUiCtrl();
    CCommonUiCtrl(const CCommonUiCtrl&) = delete;
    CCommonUiCtrl& operator=(const CCommonUiCtrl&) = delete;

    static CCommonUiCtrl* GetInstance();

    CGameCom* gameCom = nullptr;
};
