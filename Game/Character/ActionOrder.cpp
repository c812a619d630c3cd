#include "Game/Character/ActionOrder.h"

#include "Xellib/Source/System/CheckedIndex.h"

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
