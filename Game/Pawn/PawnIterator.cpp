#include "Game/Pawn/PawnIterator.h"

#include "Game/Pawn/Pawn.h"

void CAnyOfTagPawn::Visit(TPawn* pawn) {
    if (found == 0 && pawn->HasTag(tag)) {
        found = 1;
    }
}

void CSendToPawn::Visit(TPawn* pawn) {
    if (pawn->HasTag(tag)) {
        pawn->Send(event, nullptr);
    }
}

void CUpdateAttackTarget::Visit(TPawn* pawn) {
    if (alive == 0 && pawn == watched && !pawn->HasTag(CHashWrap("Dead"))) {
        alive = 1;
    }
}

void CPickupOrb::Visit(TPawn* pawn) {
    if (Contains(pawn)) {
        pawn->Send(CHashWrap("CollectItem"), nullptr);
    }
}

void CPickupOrb::Add(TPawn* orb) {
    if (!_orbs->insert(orb).second) {
        return;
    }
    orb->Bind(CHashWrap("Disappear"), [orbs = std::weak_ptr(_orbs), orb](void*) {
        if (auto held = orbs.lock()) {
            held->erase(orb);
        }
        return true;
    });
}
