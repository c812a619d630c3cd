/*
 * Keeps a pointer to the table a script's node tree yields for the current parameter values. Setup
 * walks the tree once, and SetParam walks it again from the root after storing a declared value.
 * The table lives inside a node, so the script must outlive its use here.
 */
#include "Xellib/Source/Resource/Selecter.h"

#include "Xellib/Source/Resource/SelecterScript.h"

namespace {

// The selection of a context over no script or an empty one.
const StringListTable& emptyTable() {
    static const StringListTable empty;
    return empty;
}

} // namespace

void CSelecter::Setup(const CSelecterScript* script) {
    _script = script;
    _params.clear();
    _selection = &emptyTable();
    if (script == nullptr) {
        return;
    }
    // Must precede Select, which throws when a node tests a parameter missing from this table.
    for (const auto& [name, value] : script->GetParameters()) {
        _params[name] = CHashWrap();
    }
    if (script->GetRoot() != nullptr) {
        _selection = &script->GetRoot()->Select(*this);
    }
}

const StringListTable* CSelecter::SetParam(CHashWrap name, CHashWrap value) {
    const auto found = _params.find(name);
    if (found == _params.end()) {
        return _selection;
    }
    found->second = value;
    if (_script != nullptr && _script->GetRoot() != nullptr) {
        _selection = &_script->GetRoot()->Select(*this);
    }
    return _selection;
}

CHashWrap CSelecter::GetParam(CHashWrap name) const {
    return hashTableAt(_params, name);
}
