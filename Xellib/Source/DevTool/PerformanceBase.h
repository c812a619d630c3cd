#pragma once

// One timed section of the performance meter.
class PerformanceBase {
public:
    virtual ~PerformanceBase() = default;
    virtual void advance() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual float getMilliseconds() const = 0;
};
