#pragma once

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"

#include <benchmark/benchmark.h>

#include <vector>

// A stand-in device made current without a window; recording off, as a real driver records nothing.
class BenchChain final : public Xellib::SwapChain {
public:
    BenchChain() {
        D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                      D3D11_SDK_VERSION, nullptr, nullptr, &_device, nullptr, &_context);
        _context->setRecording(false);
    }
    ~BenchChain() override {
        _context->Release();
        _device->Release();
    }
    BenchChain(const BenchChain&) = delete;
    BenchChain& operator=(const BenchChain&) = delete;
    ID3D11Device* getDevice() const override { return _device; }
    ID3D11DeviceContext* getContext() const override { return _context; }
    std::int32_t reservedQuery0() const override { return 0; }
    std::int32_t reservedQuery1() const override { return -1; }
    std::int32_t reservedQuery2() const override { return 0; }
    std::int32_t reservedQuery3() const override { return -1; }

private:
    ID3D11Device* _device = nullptr;
    ID3D11DeviceContext* _context = nullptr;
};

// Streams through the buffer outside the timing, as a frame's other work would between two frames.
inline void flushBetweenFrames(benchmark::State& state, std::vector<char>& flush) {
    state.PauseTiming();
    for (std::size_t i = 0; i < flush.size(); i += 64) {
        flush[i] = static_cast<char>(flush[i] + 1);
    }
    benchmark::DoNotOptimize(flush.data());
    state.ResumeTiming();
}
