#pragma once
// Visitors that read the action orders posted under a selection event.

#include "Game/Character/ActionOrder.h"

#include <vector>

namespace TestSupport {

// Takes the orders off as it reads them; standing (keep) orders stay.
class OrderTaker : public COrderVisitor {
public:
    bool visit(const CActionOrder& order) override {
        seen.push_back(order);
        return !order.keep;
    }
    std::vector<CActionOrder> seen;
};

// Reads the orders and leaves them in place.
class OrderReader : public COrderVisitor {
public:
    bool visit(const CActionOrder& order) override {
        seen.push_back(order);
        return false;
    }
    std::vector<CActionOrder> seen;
};

} // namespace TestSupport
