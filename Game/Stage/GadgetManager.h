#pragma once

#include "Game/Placement/Placement.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CFileCatalog;
class CGameCom;
class CPawnScript;
class TPawn;
class TPawnManager;

// The stage's objects: pawns built from the gadget pawn scripts (by gadget kind), placed all at once
// from placement list 1 for the current area and addressed by the flow through their placement index.
// A gadget that has gone (sent "Disappear") or whose kind has no script leaves an empty slot, so the
// indices of the others stay; commands on an empty slot or outside the array do nothing.
// Update thread.
class CGadgetManager {
public:
    // lists: the stage's placement; resources: the catalogue the gadget scripts load their files into.
    CGadgetManager(const PlacementLists* lists, CGameCom* game, CFileCatalog* resources);
    CGadgetManager(const CGadgetManager&) = delete;
    CGadgetManager& operator=(const CGadgetManager&) = delete;
    ~CGadgetManager();

    // Loads the script the "Gadget" name list holds at the kind and requests its files, replacing the
    // kind's earlier script. A kind outside the list, or a script that does not load, is refused with a
    // log line and files nothing.
    void LoadGadgetScript(std::int32_t kind);
    // Builds every gadget of the current area under the pawn manager, in placement order, and leaves a
    // task there that forgets them when the pawn manager's children go.
    void SpawnGadgets(TPawnManager* parent);
    // "OnGadget" and the action "On" (enable), or "OffGadget" and "Off".
    void SetObjectEnable(std::int32_t index, bool enable);
    // "StartGadget", then one order playing "Start" and then "Off".
    void StartObjectAnim(std::int32_t index);
    // Sends "Disappear" to every gadget still there, then forgets them all.
    void DisappearAll();

    // The gadget at a placement index; null for an empty slot or an index outside the array.
    TPawn* GetObject(std::int32_t index) const;
    std::size_t ObjectCount() const { return _objects.size(); }
    std::size_t LiveCount() const { return _live.size(); }
    CPawnScript* FindGadgetScript(std::int32_t kind) const;

private:
    void forget();
    void onDisappear(TPawn* pawn);

    const PlacementLists* _lists;
    CGameCom* _game;
    CFileCatalog* _resources;
    std::vector<TPawn*> _objects;
    std::set<TPawn*> _live;
    std::map<std::int32_t, std::unique_ptr<CPawnScript>> _scripts;
    // What the pawns' handlers and the pawn manager's task reach the manager through; emptied when the
    // manager goes first.
    std::shared_ptr<CGadgetManager*> _self;
};
