#pragma once

#include "Ui/MenuScript.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiResources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFileCatalog;
class CGameCom;

// A screen's base draw priority: element i of its scene script gets base - i.
using UI_LAYER = std::int32_t;
inline constexpr UI_LAYER LAYER_OPTION = 799;

// An element's key: its name (a copy of its own) and index. Hashed by the name alone (64-bit FNV-1a of
// its bytes); equal when name and index are.
struct UiElementKey {
    std::string name;
    std::int32_t index = 0;
};
struct UiElementKeyView {
    std::string_view name;
    std::int32_t index = 0;
};
struct UiElementKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
    std::size_t operator()(const UiElementKey& key) const { return (*this)(std::string_view(key.name)); }
    std::size_t operator()(const UiElementKeyView& key) const { return (*this)(key.name); }
};
struct UiElementKeyEqual {
    using is_transparent = void;
    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        return a.index == b.index && std::string_view(a.name) == std::string_view(b.name);
    }
};

// The set-up record of element record i of a screen's scene script: its model, textures, motion and text
// description from the screen's packs in the catalogue (each left empty when absent). Update thread.
UI_SETUP MakeUiSetup(const CUiSceneScript& scene, std::int32_t record, CFileCatalog* catalog,
                     const char* screen);

// A screen controller: builds the screen's elements from its "ui_scene_script", keeps them by name and
// index, and releases them. Screens derive from CMenuCtrlBase.
// Threads: Update thread.
class CUiCtrlBase {
public:
    // Elements go to the engine's deferred deletion when the table lets them go.
    struct ElementRelease {
        void operator()(CScriptUi* element) const;
    };
    using ElementTable = std::unordered_map<UiElementKey, std::unique_ptr<CScriptUi, ElementRelease>,
                                            UiElementKeyHash, UiElementKeyEqual>;

    explicit CUiCtrlBase(CGameCom* owner = nullptr);
    virtual ~CUiCtrlBase();
    CUiCtrlBase(const CUiCtrlBase&) = delete;
    CUiCtrlBase& operator=(const CUiCtrlBase&) = delete;

    // Empties the screen (deleting its elements); not built.
    virtual void Init();
    // Takes the elements off the UI root, then empties the screen; not built.
    virtual void Release();
    // Remembers catalogue and screen and requests the scene script's packs and files; nothing on a
    // built screen.
    virtual void Load(CFileCatalog* catalog, const char* screen);
    // Builds the elements at priorities base, base - 1, ... (whether built or not).
    virtual void Build(UI_LAYER base);
    virtual void Update(float) {}

    // The element of that name and index; an unknown one raises "invalid unordered_map<K, T> key".
    CScriptUi* GetElement(const char* name, std::int32_t index) const;
    // The element of that name and index, null when the screen has none.
    CScriptUi* FindElement(const char* name, std::int32_t index) const;
    // The screen's "ui_scene_script", empty when none.
    static UiResource GetUiSceneScript(const char* screen) { return ::GetUiSceneScript(screen); }

    bool IsBuilt() const { return _built; }
    const std::string& GetScreenName() const { return _screenName; }
    CFileCatalog* GetCatalog() const { return _catalog; }
    CGameCom* GetOwner() const { return _owner; }
    const ElementTable& GetElements() const { return _elements; }
    const std::vector<UiElementKey>& GetKeys() const { return _keys; }

protected:
    void ClearElements();
    CGameCom* _owner;
    CFileCatalog* _catalog = nullptr;

private:
    ElementTable _elements;
    std::vector<UiElementKey> _keys;
    std::string _screenName;
    bool _built = false;
};

// A menu screen controller: a screen with its menu script and the per-frame order in which the script
// and the screen's own code run; the script addresses the screen's elements through it.
// Threads: Update thread.
class CMenuCtrlBase : public CUiCtrlBase, public IMenuScriptScreen {
public:
    using CUiCtrlBase::CUiCtrlBase;
    ~CMenuCtrlBase() override;

    // Clears the menu script first.
    void Release() override;
    // The menu script's tick, the screen's own frame, then the script's rules.
    void Update(float step) override;
    // Builds at the layer, then (when asked) reads the screen's "menu_script" with the owner as its
    // variable store and this screen as the script's owner.
    virtual void AfterLoad(bool hasMenuScript, UI_LAYER layer);
    // The default: built at priority 600.
    virtual void Setup();
    virtual void UpdateScreen(float) {}
    // The menu script's rules of this frame.
    virtual void RunRules();

    CMenuScript& GetScript() { return _menuScript; }

    // What the menu script asks of the elements; an unknown element raises
    // "invalid unordered_map<K, T> key".
    void SetElementRender(const char* name, std::int32_t index, bool render) override;
    void PlayElementAnim(const char* name, std::int32_t index, const char* anim, bool reverse) override;
    // A pack or texture the catalogue does not hold raises "invalid unordered_map<K, T> key".
    void ChangeElementTexture(const char* name, std::int32_t index, const char* joint, const char* pack,
                              const char* texture) override;
    bool IsElementAnimEnded(const char* name, std::int32_t index, const char* anim) override;

protected:
    CMenuScript _menuScript;
};
