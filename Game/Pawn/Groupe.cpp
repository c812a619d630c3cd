/*
 * Turns a pawn's group events into bit masks and passes the updated block on to the hub. Each
 * handler edits the one shared block first and sends it afterwards, so receivers see the new
 * state.
 */
#include "Game/Pawn/Groupe.h"

#include "Common/StartSettingsReader.h"

#include <stdexcept>

TGroupe::TGroupe(CEvent* pawnHub, const CStringHash& name) : TPawnChild(pawnHub, name) {
    // The part's own address serves as the owner mark, which keeps it distinct among live parts.
    _info.groupOwner = this;
    bindEvents();
}

std::uint32_t TGroupe::GroupBit(const CHashWrap& group) {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return hashTableAt(settings->GetRoot().firstNumbers, CHashWrap(group.GetHash()));
}

void TGroupe::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    const auto bind = [this](const char* name, auto change) {
        // The change function is copied into the handler because it must outlast bindEvents. The
        // report goes out even if the mask stays the same, as when a group is added twice.
        _event.Bind(name, [this, change](void* data) {
            change(_info, data);
            _pawnHub->Send("UpdateGroupe", &_info);
            return false;
        });
    };
    const auto group = [](void* data) { return GroupBit(*static_cast<const CHashWrap*>(data)); };
    bind("ClearGroupe", [](GroupeInfo& info, void*) { info.attackGroupeMask = 0; });
    bind("NewGroupe", [group](GroupeInfo& info, void* data) { info.groupeMask |= group(data); });
    // Clearing bit 4 from mask 5 leaves 1; a bit that was not set changes nothing.
    bind("DeleteGroupe", [group](GroupeInfo& info, void* data) { info.groupeMask &= ~group(data); });
    bind("NewAttackGroupe", [group](GroupeInfo& info, void* data) { info.attackGroupeMask |= group(data); });
    bind("DeleteAttackGroupe",
         [group](GroupeInfo& info, void* data) { info.attackGroupeMask &= ~group(data); });
    bind("StartCoolFinishDamage", [](GroupeInfo& info, void*) { info.coolFinishDamage = 1; });
    bind("EndCoolFinishDamage", [](GroupeInfo& info, void*) { info.coolFinishDamage = 0; });
}

void BuildGroupe(TPawn* pawn, CStringHash name) {
    AttachPart<TGroupe>(pawn, name);
}
