#include "Xellib/Source/DevTool/PerformanceGpu.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"

PerformanceGpu::PerformanceGpu() {
    ensureQueries();
}

PerformanceGpu::~PerformanceGpu() {
    releaseQueries();
}

void PerformanceGpu::releaseQueries() {
    for (QuerySet& set : _sets) {
        for (ID3D11Query* query : {set.disjoint, set.start, set.end})
            if (query)
                query->Release();
        set = QuerySet{};
    }
    if (_context)
        _context->Release();
    _context = nullptr;
    _device = nullptr;
}

bool PerformanceGpu::ensureQueries() {
    Xellib::SwapChain* swapChain = Xellib::getCurrentSwapChain();
    ID3D11Device* device = swapChain ? swapChain->getDevice() : nullptr;
    if (device == _device)
        return _device != nullptr;
    releaseQueries();
    if (!device)
        return false;
    const D3D11_QUERY_DESC disjoint{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    const D3D11_QUERY_DESC timestamp{D3D11_QUERY_TIMESTAMP, 0};
    for (QuerySet& set : _sets) {
        if (Xellib::checkD3D(device->CreateQuery(&disjoint, &set.disjoint), "CreateQuery") != S_OK ||
            Xellib::checkD3D(device->CreateQuery(&timestamp, &set.start), "CreateQuery") != S_OK ||
            Xellib::checkD3D(device->CreateQuery(&timestamp, &set.end), "CreateQuery") != S_OK) {
            releaseQueries();
            return false;
        }
    }
    _device = device;
    device->GetImmediateContext(&_context);
    return true;
}

void PerformanceGpu::advance() {
    _index = (_index + 1) % 3;
}

void PerformanceGpu::start() {
    QuerySet& set = _sets[static_cast<std::size_t>(_index)];
    set.completed = 0;
    if (!ensureQueries())
        return;
    _context->Begin(set.disjoint);
    _context->End(set.start);
}

void PerformanceGpu::stop() {
    QuerySet& set = _sets[static_cast<std::size_t>(_index)];
    if (!_context || !set.end)
        return;
    _context->End(set.end);
    _context->End(set.disjoint);
    set.completed = 1;
}

float PerformanceGpu::getMilliseconds() const {
    const QuerySet& set = _sets[static_cast<std::size_t>((_index + 1) % 3)];
    if (!set.completed || !_context)
        return 0.0f;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT interval{};
    if (_context->GetData(set.start, &begin, sizeof begin, 0) != S_OK ||
        _context->GetData(set.end, &end, sizeof end, 0) != S_OK ||
        _context->GetData(set.disjoint, &interval, sizeof interval, 0) != S_OK || interval.Disjoint ||
        interval.Frequency == 0 || end < begin)
        return 0.0f;
    return static_cast<float>(static_cast<double>(end - begin) / static_cast<double>(interval.Frequency) *
                              1000.0);
}
