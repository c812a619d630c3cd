#include "Game/Character/ActionOrder.h"

#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/Event.h"

void CActionOrder::SetAction(std::uint32_t slot, const CStringHash& action) {
    Slot& target = Xellib::checkedAt(slots, slot);
    target.action = action;
    target.playParameter = nullptr;
}

bool CSelectNextOrderVisitor::visit(const CActionOrder& order) {
    if (order.priority >= best->priority) {
        best = &order;
        found = true;
    }
    return COrderVisitor::visit(order);
}

CEventHandle* PostOrder(CEvent* target, const CHashWrap& selectionEvent, const CActionOrder& order) {
    // The hub never unlinks a handle while it walks its list, so the visitor may see the held order.
    return target->Bind(selectionEvent,
                        [order](void* data) { return static_cast<COrderVisitor*>(data)->visit(order); });
}
