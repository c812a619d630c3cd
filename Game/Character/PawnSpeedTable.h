#pragma once

#include "Xellib/Source/System/HashWrap.h"

class CEvent;
class IEvent;

// The argument of "AddPawnSpeed": a name and its factor.
struct PawnSpeedEntry {
    CHashWrap key;
    float rate = 1.0f;
};

// The named speed factors of a character (a cool chain, a buff, a hit stop): each change publishes
// their product as "UpdatePawnSpeed" on the pawn hub. Update thread.
class CPawnSpeedTable {
public:
    // Binds "AddPawnSpeed" and "RemovePawnSpeed" once; the handlers go with owner (the table's holder),
    // so they never outlive the table.
    void Bind(CEvent* owner);
    // Sends the product of all factors (1.0 for none).
    void Publish();
    float Product() const;

    HashTable<float> factors;
    IEvent* hub = nullptr;
};
