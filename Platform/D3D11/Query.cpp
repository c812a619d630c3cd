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
        *desc = desc_;
}

HRESULT ID3D11Device::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) {
    if (desc == nullptr || desc->Query > D3D11_QUERY_TIMESTAMP_DISJOINT)
        return E_INVALIDARG;
    if (query != nullptr)
        *query = new ID3D11Query(this, *desc);
    return S_OK;
}

void ID3D11DeviceContext::Begin(ID3D11Query* query) {
    // Timestamps have no Begin; only the disjoint interval opens here.
    if (query == nullptr || query->desc_.Query == D3D11_QUERY_TIMESTAMP)
        return;
    query->begun_ = true;
    query->ended_ = false;
}

void ID3D11DeviceContext::End(ID3D11Query* query) {
    if (query == nullptr)
        return;
    GpuClock& clock = gpuClock();
    if (query->desc_.Query == D3D11_QUERY_TIMESTAMP) {
        query->timestamp_ = clock.ticks.load();
    } else {
        if (!query->begun_)
            return;
        query->begun_ = false;
        query->disjoint_ = {clock.frequency.load(), clock.disjoint.load() ? 1 : 0};
    }
    query->ended_ = true;
}

HRESULT ID3D11DeviceContext::GetData(ID3D11Query* query, void* data, UINT size, UINT) {
    if (query == nullptr)
        return E_INVALIDARG;
    if (!query->ended_ || !gpuClock().ready.load())
        return S_FALSE;
    if (query->desc_.Query == D3D11_QUERY_TIMESTAMP) {
        if (data != nullptr && size != sizeof query->timestamp_)
            return E_INVALIDARG;
        if (data != nullptr)
            std::memcpy(data, &query->timestamp_, sizeof query->timestamp_);
    } else if (query->desc_.Query == D3D11_QUERY_TIMESTAMP_DISJOINT) {
        if (data != nullptr && size != sizeof query->disjoint_)
            return E_INVALIDARG;
        if (data != nullptr)
            std::memcpy(data, &query->disjoint_, sizeof query->disjoint_);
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

void resetGpuClock() {
    setGpuClock(0);
    setGpuFrequency(1000000000ull);
    setGpuDisjoint(false);
    setQueryDataReady(true);
}

} // namespace Platform::D3D11::Testing
