#pragma once

#include "Xellib/Source/System/HashWrap.h"

class CEvent;
class CEventHandle;

#include <array>
#include <cstdint>

// A request to play an action: what to play, what follows it, how important it is and which events
// announce its life. Posted to a character's action manager component, which plays the best one.
class CActionOrder {
public:
    struct Slot {
        CStringHash action;
        void* playParameter = nullptr;
    };

    // Slot 0 or 1; another index throws "invalid array<T, N> subscript".
    void SetAction(std::uint32_t slot, const CStringHash& action);

    // Slot 0 plays when the order becomes current; slot 1, when set, once slot 0's motion is done.
    std::array<Slot, 2> slots{};
    // Sent right after the order has become current.
    CHashWrap startEvent;
    // Sent once the order has been replaced, after its successor's start event.
    CHashWrap offEvent;
    // Sent while the order is being replaced, before its successor's start event.
    CHashWrap preSwitchEvent;
    // Sent once when slot 0's motion has finished.
    CHashWrap motionFinishedEvent;
    std::int32_t priority = 33;
    // The order's priority once its action plays.
    std::int32_t runningPriority = 0;
    bool resolveThroughSelecter = true;
    // A standing order: it stays posted after selection passes until its handle is removed.
    bool keep = false;
    // The end of its motion starts no end selection.
    bool noEnd = false;
    // The poster runs a selection pass at once.
    bool selectNow = false;
};

using ActionOrder = CActionOrder;

// Visits the orders posted under a selection event; true removes the visited order's handle.
class COrderVisitor {
public:
    virtual ~COrderVisitor() = default;
    // Removes every order without the keep flag.
    virtual bool visit(const CActionOrder& order) { return !order.keep; }
};

// Finds the order of highest priority; on equal priority the later one wins. The best order is the one
// its handle holds, valid until the hub next applies its requests: copy it before sending anything.
class CSelectNextOrderVisitor : public COrderVisitor {
public:
    explicit CSelectNextOrderVisitor(const CActionOrder& current) : best(&current) {}
    bool visit(const CActionOrder& order) override;

    const CActionOrder* best;
    bool found = false;
};

// Posts a copy of the order under the selection event on the event object's hub: the handle offers it to
// each visitor of that event until a visitor takes it off or the handle is removed. Update thread.
CEventHandle* PostOrder(CEvent* target, const CHashWrap& selectionEvent, const CActionOrder& order);
