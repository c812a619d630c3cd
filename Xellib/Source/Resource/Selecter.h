#pragma once

#include "Xellib/Source/Resource/StringListMap.h"
#include "Xellib/Source/System/HashWrap.h"

class CSelecterScript;

// A selection context: parameter values over one script and the entries last chosen. Update thread.
class CSelecter {
public:
    // Takes the script's declared parameters (all 0) and selects once from its root; over no script or
    // an empty one the selection is an empty table.
    void Setup(const CSelecterScript* script);
    // Undeclared parameters change nothing; the current selection is answered.
    const StringListTable* SetParam(CHashWrap name, CHashWrap value);
    // std::out_of_range("invalid unordered_map<K, T> key") for an undeclared name.
    CHashWrap GetParam(CHashWrap name) const;
    const StringListTable* GetSelection() const noexcept { return _selection; }
    const HashTable<CHashWrap>& GetParams() const noexcept { return _params; }
    // Whether an alias is picked at random from its list rather than taken first.
    bool IsRandomPick() const noexcept { return _randomPick; }
    void SetRandomPick(bool randomPick) noexcept { _randomPick = randomPick; }

private:
    HashTable<CHashWrap> _params;
    const CSelecterScript* _script = nullptr;
    const StringListTable* _selection = nullptr;
    bool _randomPick = false;
};
