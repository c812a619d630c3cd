#pragma once

class CFileCatalog;

// The global pause screen. Least form: initialised, loaded ("Pause") and built flags and the active
// state of its elements; the screen itself comes with the menu screens. Update thread.
class CPauseUiCtrl {
public:
    void Init() { _initialised = true; }
    void Load(CFileCatalog* catalog, const char* screen) {
        _loaded = catalog != nullptr && screen != nullptr;
    }
    void Setup() { _built = _loaded; }
    void SetAllActive(bool active) { _active = active; }

    bool IsInitialised() const { return _initialised; }
    bool IsBuilt() const { return _built; }
    bool IsActive() const { return _active; }

private:
    bool _initialised = false;
    bool _loaded = false;
    bool _built = false;
    bool _active = true;
};
