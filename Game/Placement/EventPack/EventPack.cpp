#include "Game/Placement/EventPack/EventPack.h"

#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr const char* kSourcePath = "Game\\Placement\\EventPack\\CEventPack";
constexpr std::int32_t kSourceLine = 152;

CEventPack* g_eventPack = nullptr;
void resetEventPack() {
    g_eventPack = nullptr;
}
const Xellib::SingletonResetRegistration g_resetEventPack(&resetEventPack);

std::int16_t eventTypeOf(const std::uint8_t* entry) {
    return Xellib::loadI16(entry + PlacementEntry::kEventType);
}

constexpr std::size_t kPointSlot = std::max(sizeof(CStartPointEvent), sizeof(CGeneralPoint));
constexpr std::size_t kAreaSlot =
    std::max({sizeof(CGeneralArea), sizeof(CCoolFinishArea), sizeof(CEventAssert)});

float distanceSq(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

template <typename Base>
void EventArray<Base>::Allocate(std::size_t count, std::size_t slotSize, const char* function) {
    Release();
    _slotSize = (slotSize + 15) & ~std::size_t(15);
    _built.assign(count, nullptr);
    if (count == 0) {
        return;
    }
    _block = static_cast<std::uint8_t*>(
        Xellib::CpuMemAlign(16, count * _slotSize, kSourcePath, function, kSourceLine));
    if (_block == nullptr) {
        _built.clear();
        throw std::bad_alloc();
    }
    std::memset(_block, 0, count * _slotSize);
}

template <typename Base> void EventArray<Base>::Release() {
    for (Base*& event : _built) {
        if (event != nullptr) {
            event->~Base();
            event = nullptr;
        }
    }
    _built.clear();
    _used = 0;
    if (_block != nullptr) {
        Xellib::MemFree(_block);
        _block = nullptr;
    }
}

template <typename Base> template <typename T> T* EventArray<Base>::Build(const std::uint8_t* entry) {
    static_assert(alignof(T) <= 16);
    if (_used >= _built.size()) {
        return nullptr;
    }
    T* event;
    if constexpr (std::is_constructible_v<T, const std::uint8_t*>) {
        event = new (_block + _used * _slotSize) T(entry);
    } else {
        event = new (_block + _used * _slotSize) T();
    }
    _built[_used++] = event;
    return event;
}

CEventPack::~CEventPack() {
    Release();
    if (g_eventPack == this) {
        g_eventPack = nullptr;
    }
}

void CEventPack::Release() {
    _areas.Release();
    _points.Release();
}

void CEventPack::Load(const PlacementLists& lists, std::int32_t area) {
    const PlacementList& events = lists[3];
    std::size_t pointCount = 0;
    std::size_t areaCount = 0;
    for (const PlacementArea& block : events) {
        std::size_t points = 0;
        std::size_t areas = 0;
        for (std::int32_t i = 0; i < block.count; ++i) {
            const auto type =
                static_cast<std::uint16_t>(eventTypeOf(block.entries + i * PlacementEntry::kSize));
            points += type <= 1 ? 1 : 0;
            areas += type == 2 || type == 3 ? 1 : 0;
        }
        pointCount = std::max(pointCount, points);
        areaCount = std::max(areaCount, areas);
    }
    _areas.Allocate(areaCount, kAreaSlot, "CEventPack::Load::Areas");
    _points.Allocate(pointCount, kPointSlot, "CEventPack::Load::Points");

    const std::vector<const std::uint8_t*> entries = GetAreaEntries(events, area);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* entry = entries[i];
        const std::int16_t type = eventTypeOf(entry);
        CEventBase* built = nullptr;
        if (type >= 4) {
            built = _areas.Build<CEventAssert>(entry);
        } else if (type == 3) {
            built = _areas.Build<CCoolFinishArea>(entry);
        } else if (type == 2) {
            built = _areas.Build<CGeneralArea>(entry);
        } else if (type == 1) {
            built = _points.Build<CGeneralPoint>(entry);
        } else {
            built = _points.Build<CStartPointEvent>(entry);
        }
        if (built != nullptr) {
            built->SetIdentity(static_cast<std::int32_t>(i),
                               Xellib::loadI16(entry + PlacementEntry::kEventValue));
        }
    }
}

void CEventPack::UpdateAreas() {
    for (std::size_t i = 0; i < _areas.Capacity(); ++i) {
        auto* area = dynamic_cast<CAreaEvent*>(_areas.At(i));
        if (area == nullptr || !area->IsActive()) {
            continue;
        }
        if (!area->IsTestable() || !area->Contains(area->GetTestPosition())) {
            continue;
        }
        for (Hit& hit : _hits) {
            if (hit.call == nullptr && hit.area == nullptr && hit.value == 0) {
                hit = {area->GetListenerCall(), area, 0};
                break;
            }
        }
    }
}

void CEventPack::DispatchHits() {
    for (Hit& hit : _hits) {
        if (hit.call != nullptr && hit.area != nullptr) {
            for (IEventListener* listener : _listeners) {
                if (listener == nullptr || !hit.area->IsActive()) {
                    continue;
                }
                if ((listener->*hit.call)(hit.area, hit.value)) {
                    hit.area->Deactivate();
                }
            }
        }
        hit = Hit{};
    }
}

bool CEventPack::AddListener(IEventListener* listener) {
    for (IEventListener*& slot : _listeners) {
        if (slot == nullptr) {
            slot = listener;
            return true;
        }
    }
    return false;
}

CStartPointEvent* CEventPack::GetStartPoint() const {
    for (std::size_t i = 0; i < _points.Capacity(); ++i) {
        CPointEvent* point = _points.At(i);
        if (point != nullptr && point->IsKind(0)) {
            return static_cast<CStartPointEvent*>(point);
        }
    }
    return nullptr;
}

CCoolFinishArea* CEventPack::FindNearestCoolFinishArea(const Xellib::Vector4& position) const {
    CCoolFinishArea* nearest = nullptr;
    float best = 0.0f;
    for (std::size_t i = 0; i < _areas.Capacity(); ++i) {
        auto* area = dynamic_cast<CCoolFinishArea*>(_areas.At(i));
        if (area == nullptr) {
            continue;
        }
        const float d = distanceSq(area->GetPosition(), position);
        if (nearest == nullptr || d <= best) {
            nearest = area;
            best = d;
        }
    }
    return nearest;
}

CPointEvent* CEventPack::FindPoint(std::int32_t identifier) const {
    for (std::size_t i = 0; i < _points.Capacity(); ++i) {
        CPointEvent* point = _points.At(i);
        if (point != nullptr && point->GetIdentifier() == identifier) {
            return point;
        }
    }
    return nullptr;
}

CAreaEvent* CEventPack::FindArea(std::int32_t identifier) const {
    for (std::size_t i = 0; i < _areas.Capacity(); ++i) {
        auto* area = dynamic_cast<CAreaEvent*>(_areas.At(i));
        if (area != nullptr && area->GetIdentifier() == identifier) {
            return area;
        }
    }
    return nullptr;
}

bool CEventPack::ContainsAreaEvent(std::int32_t identifier, const Xellib::Vector4& position) const {
    for (std::size_t i = 0; i < _areas.Capacity(); ++i) {
        auto* area = dynamic_cast<CAreaEvent*>(_areas.At(i));
        if (area != nullptr && area->IsActive() && area->GetIdentifier() == identifier &&
            area->Contains(position)) {
            return true;
        }
    }
    return false;
}

CEventPack* CEventPack::GetGlobal() {
    return g_eventPack;
}

void CEventPack::SetGlobal(CEventPack* pack) {
    g_eventPack = pack;
}

template class EventArray<CPointEvent>;
template class EventArray<CEventBase>;
