#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <map>

class CEvent;

// The argument of "AddPawnSpeed": a key and its rate.
struct PawnSpeedEntry {
    CHashWrap key;
    float rate = 1.0f;
};

// Least form: the named speed factors of a character, kept from "AddPawnSpeed" and "RemovePawnSpeed"
// on the owner's event object; after each change "UpdatePawnSpeed" carries their product (1.0 for
// none). Applying the speed to the character comes with the character component. Update thread.
class CPawnSpeedTable {
public:
    // The handlers go with the event object.
    void Bind(CEvent* owner);
    float Product() const;

private:
    void changed();

    CEvent* _owner = nullptr;
    std::map<std::uint32_t, float> _rates;
};
