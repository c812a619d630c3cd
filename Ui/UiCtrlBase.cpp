/*
 * Turns a screen's scene script into live UI elements and runs the menu script that drives them.
 * Load reads the script and requests the files it names; once these are loaded, Build reads it
 * again, creates one element per record, and links children to parents. The element table owns the
 * elements through a deleter that takes them out of the component tree, and the other methods find
 * them there by name and index. The menu layer adds a script that is loaded after the build and
 * run around each frame's screen update.
 */
#include "Ui/UiCtrlBase.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/UiRoot.h"
#include "Ui/UiScripts.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/DevTool/DebugScreenLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/System/HashName.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Longest log line without its terminator: the buffer holds 256 bytes and snprintf cuts whatever
// goes beyond.
constexpr std::size_t kMessageLimit = 255;
constexpr UI_LAYER kDefaultLayer = 600;

// The loaded data pack of a catalogue entry named name; none when absent or not loaded.
const DataPack::Head* loadedPack(CFileCatalog* catalog, std::string_view name) {
    if (catalog == nullptr || name.empty()) {
        return nullptr;
    }
    const CFileCatalog::Entry* entry = catalog->Find(CHashWrap(Xellib::hashName(name)));
    // A pack that is still loading counts as absent, so the pack data is read only after loading
    // has finished.
    if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        return nullptr;
    }
    return &entry->GetDataPack();
}

// Returns a pointer into the table itself, or null when the name is missing; it is good only as
// long as the table keeps that entry.
template <typename Table>
auto findIn(const Table& table, CHashWrap name) -> decltype(&table.begin()->second) {
    const auto found = table.find(name);
    return found != table.end() ? &found->second : nullptr;
}

void logMissingParent(std::string_view parent, std::string_view element) {
    char line[kMessageLimit + 1];
    // The views need not end in a zero byte, so their lengths are passed along as precisions.
    std::snprintf(line, sizeof line, "not find model name. %.*s or %.*s", static_cast<int>(parent.size()),
                  parent.data(), static_cast<int>(element.size()), element.data());
    Xellib::DebugLog::getInstance().print(tsd::string(line));
    if (Xellib::DebugScreenLog* screen = Xellib::DebugScreenLog::getInstance()) {
        screen->push(tsd::string(line));
    }
}

} // namespace

// 64-bit FNV-1a. The cast to an unsigned byte keeps characters above 127 from being sign-extended
// into the upper bits of the hash.
std::size_t UiElementKeyHash::operator()(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

void CUiCtrlBase::ElementRelease::operator()(CScriptUi* element) const {
    if (element == nullptr) {
        return;
    }
    // Off the UI root or its parent element at once, so sorting and drawing no longer meet it.
    if (XelEngine::Component::ComponentBase* parent = element->getParent()) {
        parent->detachChild(element);
    }
    // With a manager the element goes through its release path; without one nobody else would free
    // it, so it is deleted directly.
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager(); manager != nullptr) {
        XelEngine::releaseOwnedComponent(element);
    } else {
        delete element;
    }
}

CUiCtrlBase::CUiCtrlBase(CGameCom* owner) : _owner(owner), _elements(8) {}

CUiCtrlBase::~CUiCtrlBase() {
    // Derived parts are already gone at this point, so a derived class has to clean up its own
    // state in its own destructor, as the menu controller does.
    CUiCtrlBase::Release();
}

void CUiCtrlBase::ClearElements() {
    _elements.clear();
    _keys.clear();
    // Clearing the flag is what lets the next Load do anything again.
    _built = false;
}

void CUiCtrlBase::Init() {
    ClearElements();
}

void CUiCtrlBase::Release() {
    // Each element leaves the UI root as the table lets it go.
    ClearElements();
}

void CUiCtrlBase::Load(CFileCatalog* catalog, const char* screen) {
    if (_built) {
        return;
    }
    // Catalogue and name are stored before the early return because Build takes both from here.
    _catalog = catalog;
    _screenName = screen != nullptr ? screen : "";
    const CUiSceneScript scene =
        CUiSceneScript::Read(::GetUiSceneScript(_screenName.c_str()), _screenName.c_str());
    if (scene.empty() || catalog == nullptr) {
        return;
    }
    const auto request = [this, catalog](std::string_view file) {
        if (file.empty()) {
            return;
        }
        const std::string name(file);
        // A file unknown to the catalogue is logged and skipped, so the remaining requests still
        // go out.
        try {
            CFileRequest(CHashWrap(name.c_str()), catalog).Issue();
        } catch (const std::out_of_range&) {
            LogRefusedUiResource("ui_scene_script", _screenName.c_str(),
                                 ("file not in the file list: " + name).c_str());
        }
    };
    // Pack 0 holds the models and textures, 1 the motions and 2 the text descriptions, the same
    // numbering MakeUiSetup reads them by.
    for (int pack = 0; pack < 3; ++pack) {
        request(scene.PackName(pack));
    }
    for (std::int32_t i = 0; i < scene.FurtherFileCount(); ++i) {
        request(scene.FurtherFile(i));
    }
}

// Looks up one record's resources, all under the hash of its element name. Whatever is missing
// stays null or empty instead of failing, so a setup made before the packs are loaded has no
// resources. The setup holds plain pointers into the packs, the scene record and the screen name,
// which must outlive its use.
UI_SETUP MakeUiSetup(const CUiSceneScript& scene, std::int32_t i, CFileCatalog* catalog, const char* screen) {
    const DataPack::Head* models = loadedPack(catalog, scene.PackName(0));
    const DataPack::Head* motions = loadedPack(catalog, scene.PackName(1));
    const std::string_view textPackName = scene.PackName(2);
    const DataPack::Head* texts = loadedPack(catalog, textPackName);
    const CUiSceneScript::Record record = scene.GetRecord(i);
    const CHashWrap name(Xellib::hashName(record.name()));
    UI_SETUP setup;
    if (models != nullptr) {
        if (const CModelLoadData* model = findIn(models->GetModels(), name)) {
            setup.model = const_cast<Xellib::CQmd2*>(&model->model);
        }
        if (Xellib::Texture* const* textures = findIn(models->GetTextures(), name)) {
            setup.textures = *textures;
        }
    }
    if (motions != nullptr) {
        if (const Xellib::CQmo* motion = findIn(motions->GetMotions(), name)) {
            setup.motion = const_cast<Xellib::CQmo*>(motion);
        }
    }
    if (texts != nullptr) {
        if (const DataPack::Span* json = findIn(texts->GetJsonEntries(), name)) {
            setup.textDescription = UiResource{json->address, json->size};
            // Set only together with a description, so a hash of 0 goes with an element that has
            // no text.
            setup.textPackHash = Xellib::hashName(textPackName);
        }
    }
    setup.screenName = screen;
    setup.sceneRecord = record.at;
    setup.index = record.index();
    return setup;
}

// Works in two passes over the records, since a child may come before its parent in the script.
// The packs requested by Load should be loaded by now, as resources not found here are not looked
// up again later.
void CUiCtrlBase::Build(UI_LAYER base) {
    const char* screen = _screenName.c_str();
    const CUiSceneScript scene = CUiSceneScript::Read(::GetUiSceneScript(screen), screen);
    const UI_OWNER owner{_owner, _catalog};

    for (std::int32_t i = 0; i < scene.RecordCount(); ++i) {
        const CUiSceneScript::Record record = scene.GetRecord(i);
        const UI_SETUP setup = MakeUiSetup(scene, i, _catalog, screen);
        auto* element = XelEngine::createComponent<CScriptUi>(false);
        // Priorities fall by one per record: with a base of 600, record 0 gets 600, record 1 gets
        // 599 and record 2 gets 598.
        element->Setup(setup, owner, base - i);
        AttachToUiRoot(element);
        UiElementKey key{std::string(record.name()), record.index()};
        _keys.push_back(key);
        // The key is moved here, so its copy for the key list has to be made first. A repeated
        // name and index replaces the earlier element, which the deleter then takes off the root.
        _elements.insert_or_assign(std::move(key), std::unique_ptr<CScriptUi, ElementRelease>(element));
    }

    for (std::int32_t i = 0; i < scene.RecordCount(); ++i) {
        const CUiSceneScript::Record record = scene.GetRecord(i);
        // A record without a parent name stays directly under the UI root.
        if (record.parentName().empty()) {
            continue;
        }
        const auto parent = _elements.find(UiElementKeyView{record.parentName(), record.parentIndex()});
        const auto child = _elements.find(UiElementKeyView{record.name(), record.index()});
        if (parent == _elements.end() || child == _elements.end()) {
            // An element whose parent is not found is only logged; it keeps its place under the
            // root and the build goes on.
            logMissingParent(record.parentName(), record.name());
            continue;
        }
        parent->second->attachChild(child->second.get());
        child->second->setParentJoint(std::string(record.parentJoint()));
    }
    // Poses are refreshed only after every attachment is made, so that a child hanging on a joint
    // already has its parent.
    for (auto& [key, element] : _elements) {
        element->RefreshPose();
    }
    for (auto& [key, element] : _elements) {
        // Elements start out not rendered; the screen turns on what it wants shown, for example
        // through SetElementRender.
        element->setRender(false, true);
    }
    SortUiRoot();
    _built = true;
}

// For names that must exist: a missing element throws, whereas FindElement returns null for
// callers that can do without it.
CScriptUi* CUiCtrlBase::GetElement(const char* name, std::int32_t index) const {
    CScriptUi* found = FindElement(name, index);
    if (found == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found;
}

CScriptUi* CUiCtrlBase::FindElement(const char* name, std::int32_t index) const {
    // A null name is looked up as an empty one, because a string view must not be made from a null
    // pointer.
    const auto found = _elements.find(UiElementKeyView{name != nullptr ? name : "", index});
    return found != _elements.end() ? found->second.get() : nullptr;
}

CMenuCtrlBase::~CMenuCtrlBase() {
    _menuScript.Clear();
}

// The menu script is cleared before the elements, so it is never left loaded over an emptied
// table.
void CMenuCtrlBase::Release() {
    _menuScript.Clear();
    CUiCtrlBase::Release();
}

// The rules run last and so see what the script tick and the screen's own update changed in this
// frame.
void CMenuCtrlBase::Update(float step) {
    _menuScript.Tick();
    UpdateScreen(step);
    RunRules();
}

// The elements are built before the menu script is loaded, so they exist by the time the script
// first runs.
void CMenuCtrlBase::AfterLoad(bool hasMenuScript, UI_LAYER layer) {
    Build(layer);
    if (hasMenuScript) {
        const UiResource script = GetMenuScript(GetScreenName().c_str());
        _menuScript.Load(script.data, script.size, _owner);
        _menuScript.SetOwner(this);
    }
}

// Builds at the default priority and loads no menu script; a screen that has one goes through
// AfterLoad.
void CMenuCtrlBase::Setup() {
    Build(kDefaultLayer);
}

void CMenuCtrlBase::RunRules() {
    _menuScript.RunRules();
}

void CMenuCtrlBase::SetElementRender(const char* name, std::int32_t index, bool render) {
    GetElement(name, index)->setRender(render, false);
}

void CMenuCtrlBase::PlayElementAnim(const char* name, std::int32_t index, const char* anim, bool reverse) {
    CScriptUi* element = GetElement(name, index);
    if (reverse) {
        element->PlayAnimReverse(anim);
    } else {
        element->PlayAnim(anim);
    }
}

void CMenuCtrlBase::ChangeElementTexture(const char* name, std::int32_t index, const char* joint,
                                         const char* pack, const char* texture) {
    CScriptUi* element = GetElement(name, index);
    // The pack is searched in the catalogue given to Load. No catalogue and an unknown pack are
    // treated alike, with the same exception as a missing element.
    const CFileCatalog::Entry* entry = _catalog != nullptr ? _catalog->Find(CHashWrap(pack)) : nullptr;
    if (entry == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const Xellib::Texture* set = hashTableAt(entry->GetDataPack().GetTextures(), CHashWrap(texture));
    element->ChangeTexture(joint, set, 0);
}

// True while the animation is still the current one and has reached its end, or when the element
// reports it as its finished animation. The second test does not need it to be current, so it can
// hold after another animation has taken over.
bool CMenuCtrlBase::IsElementAnimEnded(const char* name, std::int32_t index, const char* anim) {
    const CScriptUi* element = GetElement(name, index);
    const std::uint32_t hash = Xellib::hashName(anim);
    return (element->GetCurrentAnim() == hash && element->IsEndAnim()) ||
           (element->IsAnimFinished() && element->GetFinishedAnim() == hash);
}
