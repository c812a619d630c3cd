#include "Xellib/Source/Resource/SelecterNode.h"

#include "Xellib/Source/Resource/Selecter.h"

const StringListTable& CSelecterNode::Select(const CSelecter& context) const {
    // A node that tests nothing still hands over to its default branch.
    if (!parameter.IsNone()) {
        const CHashWrap value = hashTableAt(context.GetParams(), parameter);
        const auto child = children.find(value);
        if (child != children.end()) {
            return child->second->Select(context);
        }
    }
    if (defaultChild != nullptr) {
        return defaultChild->Select(context);
    }
    return entries;
}
