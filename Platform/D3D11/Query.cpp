/*
 * Answers timestamp and disjoint queries from one process-wide clock that moves only when the
 * Testing functions set it. End copies the clock's values into the query, and GetData hands them
 * out once the query has ended and the ready flag is set. A disjoint query needs Begin before End,
 * while a timestamp needs End alone.
 */
#include <atomic>
#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"

namespace {

struct GpuClock {
    std::atomic<std::uint64_t> ticks{0};
    std::atomic<std::uint64_t> frequency{1000000000ull};
    std::atomic<bool> disjoint{false};
    std::atomic<bool> ready{true};
};

GpuClock& gpuClock() {
    static GpuClock clock;
    return clock;
}

} // namespace

void ID3D11Query::GetDesc(D3D11_QUERY_DESC* desc) {
    if (desc != nullptr)
        *desc = _desc;
}

HRESULT ID3D11Device::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) {
    // A null query pointer creates nothing and just reports whether the description is accepted.
    if (desc == nullptr || desc->Query > D3D11_QUERY_TIMESTAMP_DISJOINT)
        return E_INVALIDARG;
    if (query != nullptr)
        *query = new ID3D11Query(this, *desc);
    return S_OK;
}

void ID3D11DeviceContext::Begin(ID3D11Query* query) {
    // Timestamps have no Begin; only the disjoint interval opens here.
    if (query == nullptr || query->_desc.Query == D3D11_QUERY_TIMESTAMP)
        return;
    query->_begun = true;
    // Hides the previous result until the next End.
    query->_ended = false;
}

void ID3D11DeviceContext::End(ID3D11Query* query) {
    if (query == nullptr)
        return;
    GpuClock& clock = gpuClock();
    if (query->_desc.Query == D3D11_QUERY_TIMESTAMP) {
        // Taken at End, so moving the clock later does not change this result.
        query->_timestamp = clock.ticks.load();
    } else {
        if (!query->_begun)
            return;
        query->_begun = false;
        query->_disjoint = {clock.frequency.load(), clock.disjoint.load() ? 1 : 0};
    }
    query->_ended = true;
}

HRESULT ID3D11DeviceContext::GetData(ID3D11Query* query, void* data, UINT size, UINT) {
    if (query == nullptr)
        return E_INVALIDARG;
    // The ready flag is shared, so clearing it holds back every query.
    if (!query->_ended || !gpuClock().ready.load())
        return S_FALSE;
    if (query->_desc.Query == D3D11_QUERY_TIMESTAMP) {
        // Null data polls for completion without a size check.
        if (data != nullptr && size != sizeof query->_timestamp)
            return E_INVALIDARG;
        if (data != nullptr)
            std::memcpy(data, &query->_timestamp, sizeof query->_timestamp);
    } else if (query->_desc.Query == D3D11_QUERY_TIMESTAMP_DISJOINT) {
        if (data != nullptr && size != sizeof query->_disjoint)
            return E_INVALIDARG;
        if (data != nullptr)
            std::memcpy(data, &query->_disjoint, sizeof query->_disjoint);
    }
    return S_OK;
}

namespace Platform::D3D11::Testing {

void setGpuClock(std::uint64_t ticks) {
    gpuClock().ticks.store(ticks);
}

void setGpuFrequency(std::uint64_t ticksPerSecond) {
    gpuClock().frequency.store(ticksPerSecond);
}

void setGpuDisjoint(bool disjoint) {
    gpuClock().disjoint.store(disjoint);
}

void setQueryDataReady(bool ready) {
    gpuClock().ready.store(ready);
}

// Repeats GpuClock's initial values; change both together.
void resetGpuClock() {
    setGpuClock(0);
    setGpuFrequency(1000000000ull);
    setGpuDisjoint(false);
    setQueryDataReady(true);
}

} // namespace Platform::D3D11::Testing
