#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <memory>
#include <set>

class TPawn;

// A visitor over the pawns registered on a hub: Begin, then "RunSelecter" with the iterator on the hub
// (each registered pawn calls Visit, in the hub's order), then End. Threads: Update thread.
class CPawnIterator {
public:
    virtual ~CPawnIterator() = default;
    virtual void Begin() {}
    virtual void Visit(TPawn* pawn) = 0;
    virtual void End() {}
};

// Whether any visited pawn carries the tag.
class CAnyOfTagPawn : public CPawnIterator {
public:
    explicit CAnyOfTagPawn(const CHashWrap& tag) : tag(tag) {}
    void Visit(TPawn* pawn) override;

    CHashWrap tag;
    std::uint8_t found = 0;
};

// Sends the event, without data, to every visited pawn that carries the tag.
class CSendToPawn : public CPawnIterator {
public:
    CSendToPawn(const CHashWrap& tag, const CHashWrap& event) : tag(tag), event(event) {}
    void Visit(TPawn* pawn) override;

    CHashWrap tag;
    CHashWrap event;
};

// Whether the watched pawn is still among the visited ones and not "Dead"; a run ends with alive 0 when
// it is gone or dead.
class CUpdateAttackTarget : public CPawnIterator {
public:
    explicit CUpdateAttackTarget(TPawn* watched) : watched(watched) {}
    void Visit(TPawn* pawn) override;

    TPawn* watched;
    std::uint8_t alive = 0;
};

// Sends "CollectItem", without data, to every visited pawn among the dropped orbs it holds. An orb
// leaves the set when it disappears, so a later pawn at the same address is never collected.
class CPickupOrb : public CPawnIterator {
public:
    void Visit(TPawn* pawn) override;
    void Add(TPawn* orb);
    void Clear() { _orbs->clear(); }
    bool Contains(TPawn* pawn) const { return _orbs->count(pawn) != 0; }
    std::size_t Size() const { return _orbs->size(); }

private:
    // Shared with the orbs' "Disappear" handlers, which may outlive the collector.
    std::shared_ptr<std::set<TPawn*>> _orbs = std::make_shared<std::set<TPawn*>>();
};
