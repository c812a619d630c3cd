/*
 * Keeps one factor per name and sends the hub the new product after an add or a remove; Bind has
 * to come before Publish, since it sets the hub that Publish sends through.
 */
#include "Game/Character/PawnSpeedTable.h"

#include "Xellib/Source/System/Event.h"

void CPawnSpeedTable::Bind(CEvent* owner) {
    if (hub != nullptr) {
        return;
    }
    hub = owner->GetParent();
    owner->Bind("AddPawnSpeed", [this](void* data) {
        const auto* entry = static_cast<const PawnSpeedEntry*>(data);
        if (entry != nullptr && !entry->key.IsNone()) {
            // A second add under the same key replaces the rate: 0.5 and then 0.8 gives 0.8, not
            // 0.4.
            factors[entry->key] = entry->rate;
            Publish();
        }
        return false;
    });
    owner->Bind("RemovePawnSpeed", [this](void* data) {
        if (const auto* key = static_cast<const CHashWrap*>(data)) {
            factors.erase(*key);
            Publish();
        }
        return false;
    });
}

float CPawnSpeedTable::Product() const {
    float product = 1.0f;
    for (const auto& [key, rate] : factors) {
        product *= rate;
    }
    return product;
}

void CPawnSpeedTable::Publish() {
    float product = Product();
    hub->Send("UpdatePawnSpeed", &product);
}
