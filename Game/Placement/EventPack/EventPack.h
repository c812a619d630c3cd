#pragma once

#include "Game/Placement/EventPack/PlacementEvents.h"
#include "Game/Placement/Placement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A fixed array of events in one zero-filled block from the memory registry; a slot holds an event
// only once one was built in it. Update thread.
template <typename Base> class EventArray {
public:
    EventArray() = default;
    EventArray(const EventArray&) = delete;
    EventArray& operator=(const EventArray&) = delete;
    ~EventArray() { Release(); }

    // slotSize: the largest class built in a slot.
    void Allocate(std::size_t count, std::size_t slotSize, const char* function);
    void Release();

    // Builds T in the next free slot; null when the array is full.
    template <typename T> T* Build(const std::uint8_t* entry);

    std::size_t Capacity() const { return _built.size(); }
    // Null for a slot nothing was built in.
    Base* At(std::size_t index) const { return _built[index]; }

private:
    std::uint8_t* _block = nullptr;
    std::size_t _slotSize = 0;
    std::size_t _used = 0;
    std::vector<Base*> _built;
};

// The events of the current area of placement list 3: start point, numbered points and trigger areas.
// The stage scene owns one and publishes it while a stage is loaded. Update thread.
class CEventPack {
public:
    static constexpr int kHitSlots = 32;
    static constexpr int kListenerSlots = 16;

    CEventPack() = default;
    CEventPack(const CEventPack&) = delete;
    CEventPack& operator=(const CEventPack&) = delete;
    ~CEventPack();

    // Destroys both arrays, areas first.
    void Release();
    // Builds the events of that area of list 3; the arrays are sized for the largest area of the list.
    void Load(const PlacementLists& lists, std::int32_t area);

    // Records a hit for every active area that contains its test position.
    void UpdateAreas();
    // Hands the recorded hits to the listeners, then empties the hit table.
    void DispatchHits();
    // False when all listener slots are taken.
    bool AddListener(IEventListener* listener);

    CStartPointEvent* GetStartPoint() const;
    // Nearest by squared distance; a tie goes to the later area. Inactive areas take part.
    CCoolFinishArea* FindNearestCoolFinishArea(const Xellib::Vector4& position) const;
    // First built point event with the identifier, else null.
    CPointEvent* FindPoint(std::int32_t identifier) const;
    // First built area event with the identifier, else null.
    CAreaEvent* FindArea(std::int32_t identifier) const;
    // Some active area with the identifier contains the position.
    bool ContainsAreaEvent(std::int32_t identifier, const Xellib::Vector4& position) const;

    const EventArray<CPointEvent>& GetPoints() const { return _points; }
    const EventArray<CEventBase>& GetAreas() const { return _areas; }

    // The stage scene's pack while a stage is loaded, else null.
    static CEventPack* GetGlobal();
    static void SetGlobal(CEventPack* pack);

private:
    struct Hit {
        CAreaEvent::ListenerCall call = nullptr;
        CAreaEvent* area = nullptr;
        std::int32_t value = 0;
    };

    EventArray<CPointEvent> _points;
    EventArray<CEventBase> _areas;
    std::array<Hit, kHitSlots> _hits{};
    std::array<IEventListener*, kListenerSlots> _listeners{};
};
