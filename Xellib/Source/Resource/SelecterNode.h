#pragma once

#include "Xellib/Source/Resource/StringListMap.h"
#include "Xellib/Source/System/HashWrap.h"

class CSelecter;

// One decision of a selecter script: branches on a parameter's value, or holds entries of its own.
class CSelecterNode {
public:
    // Throws std::out_of_range("invalid unordered_map<K, T> key") when the context lacks a parameter
    // branched on along the way.
    const StringListTable& Select(const CSelecter& context) const;

    CHashWrap parameter;
    HashTable<CSelecterNode*> children;
    StringListTable entries;
    CSelecterNode* defaultChild = nullptr;
};
