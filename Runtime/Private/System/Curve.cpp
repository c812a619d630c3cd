#include "Runtime/Private/System/Curve.h"

#include "Xellib/Source/System/Assert.h"

#include <algorithm>
#include <array>

namespace XelEngine {

namespace {

struct BuiltInPoint {
    float x;
    float y;
    std::int32_t kind;
};

struct BuiltInCurve {
    const char* name;
    std::vector<BuiltInPoint> points;
};

const std::array<BuiltInCurve, Curve::kBuiltInCount>& builtInCurves() {
    static const std::array<BuiltInCurve, Curve::kBuiltInCount> curves = {{
        {"None", {{0.0f, 0.0f, 2}}},
        {"KeepUpper", {{1.0f, 1.0f, 0}}},
        {"KeepDown", {{1.0f, 0.0f, 0}}},
        {"LastUpper", {{0.0f, 0.0f, 0}, {0.999f, 0.0f, 0}, {1.0f, 1.0f, 0}}},
        {"FirstDown", {{0.0f, 1.0f, 0}, {0.001f, 0.0f, 0}, {1.0f, 0.0f, 0}}},
        {"LinerUpper", {{0.0f, 0.0f, 0}, {1.0f, 1.0f, 0}}},
        {"LinerDown", {{0.0f, 1.0f, 0}, {1.0f, 0.0f, 0}}},
        {"EasyInUpper", {{0.0f, 0.0f, 2}, {0.15f, 0.85f, 0}, {0.3f, 0.95f, 2}, {1.0f, 1.0f, 2}}},
        {"EasyInDown", {{0.0f, 1.0f, 2}, {0.15f, 0.15f, 0}, {0.3f, 0.05f, 2}, {1.0f, 0.0f, 2}}},
        {"EasyMiddleUpper", {{0.0f, 0.0f, 2}, {0.5f, 0.8f, 1}, {1.0f, 1.0f, 2}}},
        {"EasyMiddleDown", {{0.0f, 1.0f, 2}, {0.5f, 0.2f, 1}, {1.0f, 0.0f, 2}}},
        {"EasyOutUpper", {{0.0f, 0.0f, 2}, {0.7f, 0.3f, 2}, {1.0f, 1.0f, 2}}},
        {"EasyOutDown", {{0.0f, 1.0f, 2}, {0.7f, 0.7f, 2}, {1.0f, 0.0f, 2}}},
    }};
    return curves;
}

Xellib::Vector4 add(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Xellib::Vector4 scale(const Xellib::Vector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}

Xellib::Vector4 subtract(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

Xellib::Vector4 catmullRom(const Xellib::Vector4& p0, const Xellib::Vector4& p1, const Xellib::Vector4& p2,
                           const Xellib::Vector4& p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    Xellib::Vector4 r = add(add(scale(p0, -t3 + 2.0f * t2 - t), scale(p1, 3.0f * t3 - 5.0f * t2 + 2.0f)),
                            add(scale(p2, -3.0f * t3 + 4.0f * t2 + t), scale(p3, t3 - t2)));
    r = scale(r, 0.5f);
    r.w = 1.0f;
    return r;
}

Xellib::Vector4 segmentPoint(const CurveRecord& record, int i, float t) {
    const std::vector<Xellib::Vector4>& p = record.points;
    if (p.empty()) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const int last = static_cast<int>(p.size()) - 1;
    if (i < 0) {
        return p.front();
    }
    if (i >= last) {
        return p.back();
    }
    // A zero-width segment gives 0 / 0 here; it reads as the segment's start, not NaN.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    if (t == 0.0f) {
        return p[i];
    }
    if (t == 1.0f) {
        return p[i + 1];
    }
    const int n = std::min(i + 2, last);
    const float u = 1.0f - t;
    switch (record.kinds[static_cast<std::size_t>(i)]) {
    case 1: {
        const Xellib::Vector4 b1 = scale(add(p[i], p[i + 1]), 0.5f);
        const Xellib::Vector4 b2 = subtract(p[i + 1], scale(subtract(p[n], p[i + 1]), 0.5f));
        Xellib::Vector4 r = add(add(scale(p[i], u * u * u), scale(b1, 3.0f * u * u * t)),
                                add(scale(b2, 3.0f * u * t * t), scale(p[i + 1], t * t * t)));
        r.w = 1.0f;
        return r;
    }
    case 2:
        return catmullRom(p[std::max(i - 1, 0)], p[i], p[i + 1], p[n], t);
    default: {
        Xellib::Vector4 r = add(p[i], scale(subtract(p[i + 1], p[i]), t));
        r.w = p[i + 1].w;
        return r;
    }
    }
}

} // namespace

Curve* Curve::getInstance() {
    return &Xellib::Singleton<Curve>::instance();
}

Curve::Curve() {
    for (const BuiltInCurve& curve : builtInCurves()) {
        addCurve(curve.name);
        for (const BuiltInPoint& point : curve.points) {
            addPoint(curve.name, Xellib::Vector4{point.x, point.y, 0.0f, 1.0f}, point.kind);
        }
    }
    for (const BuiltInCurve& curve : builtInCurves()) {
        float sum = 0.0f;
        for (int j = 0; j < 100; ++j) {
            sum += evaluate(curve.name, static_cast<float>(j) * 0.01010101f);
        }
        findCurve(curve.name)->mean = sum / 100.0f;
    }
}

CurveRecord* Curve::findCurve(const std::string& name) {
    for (CurveRecord& record : _records) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

void Curve::addCurve(const std::string& name) {
    if (findCurve(name) == nullptr) {
        CurveRecord record;
        record.name = name;
        _records.push_back(std::move(record));
    }
}

void Curve::removeCurve(const std::string& name) {
    const auto found = std::find_if(_records.begin(), _records.end(),
                                    [&](const CurveRecord& record) { return record.name == name; });
    if (found != _records.end()) {
        _records.erase(found);
    }
}

int Curve::addPoint(const std::string& name, const Xellib::Vector4& point, std::int32_t kind) {
    CurveRecord* record = findCurve(name);
    if (record == nullptr) {
        return -1;
    }
    record->points.push_back(point);
    record->kinds.push_back(kind);
    rebuild(name);
    return static_cast<int>(record->points.size()) - 1;
}

void Curve::rebuild(const std::string& name) {
    CurveRecord* record = findCurve(name);
    if (record == nullptr || record->points.size() < 2) {
        return;
    }
    // Each segment's sampled x travel telescopes to its end points' x difference.
    const std::vector<Xellib::Vector4>& p = record->points;
    const float total = p.back().x - p.front().x;
    record->shares.assign(p.size() - 1, 0.0f);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        record->shares[i] = (p[i + 1].x - p[i].x) / total;
    }
}

float Curve::evaluate(const std::string& name, float x) {
    const CurveRecord* record = findCurve(name);
    if (record == nullptr || record->points.empty()) {
        return 0.0f;
    }
    if (record->points.size() == 1) {
        return record->points.front().y;
    }
    float c = std::clamp(x, 0.0f, 1.0f);
    float y = record->points.back().y;
    for (std::size_t i = 0; i < record->shares.size(); ++i) {
        const float share = record->shares[i];
        if (share >= c) {
            y = segmentPoint(*record, static_cast<int>(i), c / share).y;
            break;
        }
        c -= share;
    }
    return std::clamp(y, 0.0f, 1.0f);
}

Xellib::Vector4 Curve::evaluateSegment(const std::string& name, int segment, float t) {
    const CurveRecord* record = findCurve(name);
    if (record == nullptr) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return segmentPoint(*record, segment, t);
}

std::string getCurveName(int number) {
    XEL_ASSERT(number >= 0 && number < Curve::kBuiltInCount, "curve number out of range");
    if (number < 0 || number >= Curve::kBuiltInCount) {
        return std::string();
    }
    return builtInCurves()[static_cast<std::size_t>(number)].name;
}

} // namespace XelEngine
