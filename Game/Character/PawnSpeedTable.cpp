#include "Game/Character/PawnSpeedTable.h"

#include "Xellib/Source/System/Event.h"

void CPawnSpeedTable::Bind(CEvent* owner) {
    _owner = owner;
    owner->Bind("AddPawnSpeed", [this](void* data) {
        const auto* entry = static_cast<const PawnSpeedEntry*>(data);
        if (entry != nullptr && !entry->key.IsNone()) {
            _rates[entry->key.GetHash()] = entry->rate;
            changed();
        }
        return false;
    });
    owner->Bind("RemovePawnSpeed", [this](void* data) {
        if (const auto* key = static_cast<const CHashWrap*>(data)) {
            _rates.erase(key->GetHash());
            changed();
        }
        return false;
    });
}

float CPawnSpeedTable::Product() const {
    float product = 1.0f;
    for (const auto& [key, rate] : _rates) {
        product *= rate;
    }
    return product;
}

void CPawnSpeedTable::changed() {
    float product = Product();
    _owner->GetParent()->Send("UpdatePawnSpeed", &product);
}
