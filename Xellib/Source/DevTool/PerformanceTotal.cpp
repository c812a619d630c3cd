#include "Xellib/Source/DevTool/PerformanceTotal.h"

PerformanceTotal& PerformanceTotal::getInstance() {
    return Xellib::Singleton<PerformanceTotal>::instance();
}

void PerformanceTotal::advance() {
    _frameSlot = 1 - _frameSlot;
    _frameSlots[_frameSlot] = 0;
}

void PerformanceTotal::start() {
    _frameStart = PerformanceCpu::now();
}

void PerformanceTotal::stop() {
    _frameSlots[_frameSlot] += PerformanceCpu::now() - _frameStart;
}

float PerformanceTotal::getMilliseconds() const {
    return static_cast<float>(static_cast<double>(_frameSlots[1 - _frameSlot]) / 1e9 * 1000.0);
}

void PerformanceTotal::nextFrame() {
    if (isDoubleBuffered()) {
        _current.store(1 - current(), std::memory_order_relaxed);
    }
    advance();
    _cpu[current()].advance();
    _cmd.advance();
    _sync[current()].advance();
}

void PerformanceTotal::startFrame() {
    start();
}

void PerformanceTotal::draw() {}
