#pragma once

#include "Game/Pawn/PawnIterator.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>

class CGameCom;
class TPawn;
namespace XelEngine::Component {
class ComponentBase;
}

// The payload of "AddItem": the contact of the collision that touched an item, naming the touching
// component.
struct PickupContact {
    XelEngine::Component::ComponentBase* component = nullptr;
};

// The parent task and hub of a stage's spawned pawns (placed enemies and objects, child pawns, dropped
// items and orbs): its pawns visit the iterators sent to its hub with "RunSelecter". It keeps the game
// context, the drop rates by difficulty and the orbs dropped since the last collect-all.
// Threads: Update thread.
class TPawnManager : public CTask, public CEvent {
public:
    // The drop kinds: 0-6 items, 7 the rainbow item (never picked up), 8 yellow and 9 red orbs.
    static constexpr std::int32_t kYellowOrb = 8;
    static constexpr std::int32_t kRedOrb = 9;

    // Reads the five drop rates of the start settings' "DropRate" ("Easy" to "Berserk"); missing
    // settings, entry or key throw "invalid unordered_map<K, T> key".
    explicit TPawnManager(CGameCom* game);
    ~TPawnManager() override;

    // A manager for the game context as the last child of parent (priority 16).
    static TPawnManager* Create(Xellib::Task* parent, CGameCom* game);

    // The manager never updates; its pawns are still walked.
    std::int32_t first() override { return Idle; }

    // A pawn under the manager, visiting the manager hub's iterators, owned by it, tagged "Action".
    TPawn* SpawnChildPawn();
    // A child pawn built from the drop script of the kind, with its pickup handlers. A kind outside 0-9
    // throws "invalid array<T, N> subscript" before anything is spawned.
    TPawn* SpawnDropPawn(std::int32_t kind, std::int32_t amount);
    // Whether a drop with the bonus (percent) happens; a difficulty outside 0-4 throws
    // "invalid array<T, N> subscript".
    bool TestDrop(float bonus);
    // An experience orb worth the game mode's pick of values times scale, scaled by it and remembered
    // for the next collect-all; null when the game mode drops no orbs. The caller places it.
    TPawn* DropOrb(const Xellib::Vector4& values, float scale, bool red);
    // Every orb dropped since the last collect-all that still exists is collected silently.
    void CollectOrbs();

    CGameCom* GetGameCom() const { return _game; }
    IEvent* GetSystemEvent() const { return _systemEvent; }
    CPickupOrb& GetOrbCollector() { return _orbs; }
    float GetDropRate(std::size_t difficulty) const { return _dropRates.at(difficulty); }

private:
    CGameCom* _game;
    IEvent* _systemEvent;
    CPickupOrb _orbs;
    std::array<float, 5> _dropRates{};
};
