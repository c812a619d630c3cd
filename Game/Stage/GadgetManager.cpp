#include "Game/Stage/GadgetManager.h"

#include "Game/Character/ActionOrder.h"
#include "Game/Context/GameCom.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr std::uint32_t kDamageKind = 0x32;
constexpr std::size_t kGadgetList = 1;

void logRefused(const std::string& what) {
    Xellib::DebugLog::getInstance().printError(tsd::string(what.c_str()));
}

std::int32_t entryKind(const std::uint8_t* entry) {
    std::int32_t kind;
    std::memcpy(&kind, entry + PlacementEntry::kKind, sizeof(kind));
    return kind;
}

std::int16_t entryDamageKind(const std::uint8_t* entry) {
    std::int16_t kind;
    std::memcpy(&kind, entry + kDamageKind, sizeof(kind));
    return kind;
}

// A fresh order playing first, then next (when given), sent without going through the selecter.
void orderActions(TPawn* pawn, const char* first, const char* next) {
    ActionOrder order;
    order.SetAction(0, CStringHash(first));
    if (next != nullptr) {
        order.SetAction(1, CStringHash(next));
    }
    order.resolveThroughSelecter = false;
    pawn->Send("OrderImmediateAction", &order);
}

} // namespace

CGadgetManager::CGadgetManager(const PlacementLists* lists, CGameCom* game, CFileCatalog* resources)
    : _lists(lists), _game(game), _resources(resources), _self(std::make_shared<CGadgetManager*>(this)) {}

CGadgetManager::~CGadgetManager() {
    *_self = nullptr;
}

void CGadgetManager::LoadGadgetScript(std::int32_t kind) {
    const char* name = _game != nullptr ? _game->nameLists.GetAt(CHashWrap("Gadget"), kind) : nullptr;
    if (name == nullptr) {
        logRefused("gadget kind " + std::to_string(kind) + " has no script name");
        return;
    }
    auto script = std::make_unique<CPawnScript>(_resources);
    try {
        script->Load(name);
        script->LoadResources();
    } catch (const std::exception& error) {
        logRefused(std::string("gadget script \"") + name + "\" refused: " + error.what());
        return;
    }
    _scripts[kind] = std::move(script);
}

CPawnScript* CGadgetManager::FindGadgetScript(std::int32_t kind) const {
    const auto found = _scripts.find(kind);
    return found != _scripts.end() ? found->second.get() : nullptr;
}

void CGadgetManager::SpawnGadgets(TPawnManager* parent) {
    if (parent == nullptr) {
        return;
    }
    parent->appendChild(new TTestamentTask(parent, [self = _self](Xellib::Task*) {
        if (*self != nullptr) {
            (*self)->forget();
        }
    }));
    if (_lists == nullptr || _game == nullptr) {
        return;
    }
    for (const std::uint8_t* entry : GetAreaEntries((*_lists)[kGadgetList], _game->currentArea)) {
        CPawnScript* script = FindGadgetScript(entryKind(entry));
        if (script == nullptr) {
            // Keeps the placement index of the gadgets after it.
            _objects.push_back(nullptr);
            continue;
        }
        TPawn* pawn = CreatePawnTask(parent, parent->GetSystemEvent());
        BindRunSelecterHandler(pawn->ManagerEvent(), parent, pawn);
        pawn->SetOwner(parent);
        BuildPawnFromScript(script, pawn);
        pawn->SetMatrix(PlacementEntryMatrix(entry));
        const std::int16_t damageKind = entryDamageKind(entry);
        if (damageKind >= 0 && damageKind <= 9) {
            pawn->BindDamageHandlers(damageKind);
        }
        _objects.push_back(pawn);
        _live.insert(pawn);
        pawn->Bind(CHashWrap("Disappear"), [self = _self, pawn](void*) {
            if (*self != nullptr) {
                (*self)->onDisappear(pawn);
            }
            return true;
        });
    }
}

void CGadgetManager::onDisappear(TPawn* pawn) {
    _live.erase(pawn);
    for (TPawn*& slot : _objects) {
        if (slot == pawn) {
            slot = nullptr;
        }
    }
}

TPawn* CGadgetManager::GetObject(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _objects.size()) {
        return nullptr;
    }
    return _objects[static_cast<std::size_t>(index)];
}

void CGadgetManager::SetObjectEnable(std::int32_t index, bool enable) {
    TPawn* pawn = GetObject(index);
    if (pawn == nullptr) {
        return;
    }
    pawn->Send(enable ? "OnGadget" : "OffGadget", nullptr);
    orderActions(pawn, enable ? "On" : "Off", nullptr);
}

void CGadgetManager::StartObjectAnim(std::int32_t index) {
    TPawn* pawn = GetObject(index);
    if (pawn == nullptr) {
        return;
    }
    pawn->Send("StartGadget", nullptr);
    orderActions(pawn, "Start", "Off");
}

void CGadgetManager::DisappearAll() {
    // The handlers shrink the live set while it is walked.
    const std::set<TPawn*> live = _live;
    for (TPawn* pawn : live) {
        pawn->Send("Disappear", nullptr);
    }
    forget();
}

void CGadgetManager::forget() {
    _objects.clear();
    _live.clear();
}
