#pragma once

#include "Xellib/Source/System/EventCallCopy.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class IEvent;

// One name's handlers on one hub as a sender last found them, for a send made every frame: the send
// checks the hub's table stamp and calls the copies of the handlers' calls without reading the hub's
// table, and finds them again after any change. A list it cannot copy whole (too long, a handler
// without a call copy, one marked removed) is walked in the table. Held by the sender, best beside
// the fields it reads in the same frame; one thread, like the hub.
class CEventSendCache {
public:
    static constexpr std::uint32_t kCalls = 4;

    explicit constexpr CEventSendCache(const CHashWrap& name) : _hash(name.GetHash()) {}

    std::uint32_t GetHash() const { return _hash; }

private:
    friend class IEvent;

    std::uint32_t _hash;
    std::uint32_t _count = 0;
    bool _copied = false; // _calls hold the whole list
    const IEvent* _hub = nullptr;
    std::uint64_t _stamp = 0;
    CEventCallCopy _calls[kCalls];
};
