#pragma once

#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XelEngine {

struct CurveRecord {
    std::string name;
    std::vector<Xellib::Vector4> points;
    // Entry i is the kind of the segment from point i to point i + 1: 0 line, 1 Bezier, 2 Catmull-Rom.
    std::vector<std::int32_t> kinds;
    // One per segment: its share of the whole curve's x extent.
    std::vector<float> shares;
    float mean = 0.0f;
};

// The engine's named curves, evaluated as y = f(x) on [0, 1]; the thirteen built-in easing curves
// are made by the constructor.
// Threads: no lock; callers use it from one thread at a time (Update thread in practice).
class Curve {
public:
    static constexpr int kBuiltInCount = 13;

    static Curve* getInstance();

    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;
    virtual ~Curve() = default;
    virtual const char* getClassName() const { return "Curve"; }

    CurveRecord* findCurve(const std::string& name);
    void addCurve(const std::string& name);
    void removeCurve(const std::string& name);
    // The new point's index, or -1 without a curve of that name.
    int addPoint(const std::string& name, const Xellib::Vector4& point, std::int32_t kind);
    float evaluate(const std::string& name, float x);
    Xellib::Vector4 evaluateSegment(const std::string& name, int segment, float t);
    void rebuild(const std::string& name);

    std::size_t getCurveCount() const { return _records.size(); }

private:
    friend class Xellib::Singleton<Curve>;
    Curve();

    std::vector<CurveRecord> _records;
};

// The name of built-in curve 0 to 12.
std::string getCurveName(int number);

} // namespace XelEngine
