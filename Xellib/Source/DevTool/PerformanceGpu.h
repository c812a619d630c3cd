#pragma once

#include "Xellib/Source/DevTool/PerformanceBase.h"

#include <array>
#include <cstdint>

class ID3D11Device;
class ID3D11DeviceContext;
class ID3D11Query;

// GPU time of one section, read two frames late without waiting: a ring of three query sets
// {disjoint, start timestamp, end timestamp}. The queries are made with the device of the current
// swap chain when a section first starts with one (and again when the device changed).
// Threads: main thread only (the immediate context).
class PerformanceGpu : public PerformanceBase {
public:
    PerformanceGpu();
    ~PerformanceGpu() override;
    PerformanceGpu(const PerformanceGpu&) = delete;
    PerformanceGpu& operator=(const PerformanceGpu&) = delete;

    void advance() override;
    void start() override;
    void stop() override;
    // The set issued two frames earlier; 0 while its data is not back or the interval was disjoint.
    float getMilliseconds() const override;

private:
    struct QuerySet {
        ID3D11Query* disjoint = nullptr;
        ID3D11Query* start = nullptr;
        ID3D11Query* end = nullptr;
        std::uint32_t completed = 0;
    };

    bool ensureQueries();
    void releaseQueries();

    std::array<QuerySet, 3> _sets{};
    std::int32_t _index = 0;
    ID3D11Device* _device = nullptr;
    ID3D11DeviceContext* _context = nullptr; // holds a reference
};
