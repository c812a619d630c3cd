// Ribbons: one band through every alive particle of an emitter, youngest first, smoothed by a spline.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "Runtime/Private/Effect/FxDraw.h"
#include "Runtime/Private/Effect/FxDrawKit.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"

namespace Fx {

namespace {

using namespace DrawKit;
using Xellib::Matrix44;
using Xellib::Vector4;

Vector3f toPoint(const Vector4& v) {
    return {v.x, v.y, v.z};
}

// One particle of the ribbon: its centre, side and placement.
struct RibbonPoint {
    // Points into the particle list, so the list must outlive the points.
    const fxCoreBase* particle = nullptr;
    Vector4 centre;
    // Half the band's width as a vector: the edges are centre - side and centre + side. Without
    // facing it is set while the points are built; with facing, keepFacingSides fills it in.
    Vector4 side;
    Matrix44 matrix;
};

// The facing side at centre c heading along `heading`, turned by m; false where the view or the heading
// gives no direction (a particle at the eye, two particles at one place).
bool facingSide(Vector4& out, const Vector4& c, const Vector4& heading, const Matrix44& m) {
    Vector4 toEye, side;
    // The side is perpendicular to both the line of sight and the heading. It is made unit length
    // before m turns it, so the width comes from the size in m and not from the distance between
    // particles. A heading straight along the line of sight also fails, as the cross product is
    // then zero.
    if (!unitOf(toEye, difference(fxShaderDx11::getInstance()->getEye(), c)) ||
        !unitOf(side, Xellib::cross3(toEye, heading))) {
        return false;
    }
    out = turned(m, side);
    return true;
}

// Keeps the points whose facing side is defined; each side is measured from the point kept before it,
// the head's toward the point after it, and flipped to follow its predecessor so the band never twists.
void keepFacingSides(std::vector<RibbonPoint>& points) {
    std::vector<RibbonPoint> kept;
    kept.reserve(points.size());
    for (RibbonPoint& point : points) {
        if (kept.empty()) {
            // The first point has no predecessor to measure from, so it enters without a side and
            // gets one in the closing loop.
            kept.push_back(point);
            continue;
        }
        Vector4 side;
        if (!facingSide(side, point.centre, difference(point.centre, kept.back().centre), point.matrix)) {
            continue;
        }
        // With a single point kept, that point is the head, whose side is still unset, so there is
        // nothing to compare with. Later, a side of (-0.9, 0.1, 0) after (1, 0, 0) gives a dot
        // product of -0.9 and becomes (0.9, -0.1, 0).
        if (kept.size() >= 2 && Xellib::dot3(side, kept.back().side) < 0.0f) {
            side = scaled(side, -1.0f);
        }
        point.side = side;
        kept.push_back(point);
    }
    // The head's side looks toward the next point; a head without one gives way to the next.
    while (kept.size() >= 2) {
        RibbonPoint& head = kept.front();
        if (facingSide(head.side, head.centre, difference(kept[1].centre, head.centre), head.matrix)) {
            break;
        }
        // If no head works, this stops with one point left, and the count check in drawRibbon then
        // drops the ribbon.
        kept.erase(kept.begin());
    }
    points.swap(kept);
}

} // namespace

void fxEmitterBase::drawRibbon(const DrawRecord& record, bool facing) {
    ParticleList list(*this, record, false);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    fxShaderAccessor* shaded = setupShadedDraw(*this, record);
    if (shaded == nullptr) {
        return;
    }
    fxShaderAccessor& accessor = *shaded;
    // The shaded setup has already run by now, so this exit and the later ones clear the texture
    // stages before leaving.
    if (list.count < 3) {
        accessor.clearTextureStages();
        return;
    }
    // Everything below relies on this order: index 0 is the head, and segment i runs from a
    // particle to the next older one.
    sortParticlesByAge(list.items.data(), list.count);

    // The fractional part of spawnTime, so 7.25 gives 0.25. It is zero exactly on a spawn, when
    // the head needs no pull.
    const float between = spawnTime - std::trunc(spawnTime);
    // modelCount carries two settings: its sign asks for the head to be pulled to the emitter, its
    // magnitude is the number of subdivisions. -4 means both a pulled head and four steps per
    // segment.
    const bool pullHead = record.modelCount < 0;
    const bool spawnWorld = (drawFlags & 0x02) != 0;
    std::vector<RibbonPoint> points(static_cast<std::size_t>(list.count));
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        RibbonPoint& point = points[static_cast<std::size_t>(i)];
        point.particle = &particle;
        Matrix44 w;
        if (facing) {
            // A facing ribbon takes only the scale, because its side comes from the view and not
            // from any rotation.
            w = spawnWorld ? scaleOf(particle.spawnMatrix) : diagonal(scale.x, scale.y, scale.z);
        } else {
            // A pulled head uses unitMatrix in place of its spawn matrix, in step with its centre
            // moving to unitPosition further down.
            w = !spawnWorld                             ? worldMatrix
                : i == 0 && pullHead && between != 0.0f ? unitMatrix
                                                        : particle.spawnMatrix;
        }
        const Vector4 size = particleSize(particle, record);
        const Vector4 p = fxCoreBase::worldPosition(particle, record0, w);
        const Matrix44 placed = times(outerMatrix, translationMatrix(p));
        const Matrix44 s = diagonal(size.x, size.y, size.z);
        if (facing) {
            point.matrix = times(placed, s);
        } else {
            const Matrix44 r = eulerRotation({particle.rotation.x, particle.rotation.y, particle.rotation.z});
            point.matrix = times(times(placed, w), times(r, s));
            point.side = turned(point.matrix, {1.0f, 0.0f, 0.0f, 0.0f});
        }
        point.centre = translationOf(point.matrix);
    }
    if (facing) {
        keepFacingSides(points);
    }
    // keepFacingSides may have dropped points, so the minimum is tested again, and from here on n
    // replaces list.count.
    const auto n = static_cast<std::int32_t>(points.size());
    if (n < 3) {
        accessor.clearTextureStages();
        return;
    }
    if (pullHead && between != 0.0f) {
        // Done after the sides are settled, so they are still measured from where the particle
        // itself lies.
        points.front().centre = unitPosition;
    }
    // Subdivisions taken in 32 bits: -32768 asks for 32768 points per segment.
    const std::int32_t k = std::abs(static_cast<std::int32_t>(record.modelCount));
    // Five points with four subdivisions give 4 * 4 + 1 = 17 points per edge; without subdivision
    // it is just n. The product is taken in 64 bits because k can reach 32768.
    const std::int64_t perEdge = k > 0 ? std::int64_t{n - 1} * k + 1 : n;
    const std::uint32_t variant = accessor.getVariant();
    const bool secondUV = (variant & kSecondUVBit) != 0;
    const bool shadingStreams = record.shaderIndex != 0 && takesShadingStreams(variant);
    // The mask must name the same streams that are filled in at the end, since the byte count is
    // taken from its stride.
    std::uint32_t mask = 0x101u | 0x10000u;
    if (secondUV) {
        mask |= 0x20000u;
    }
    if (shadingStreams) {
        mask |= 0x1Fu << 9;
    }
    fxRenderDx11* render = fxRenderDx11::getInstance();
    const std::uint64_t bytes = static_cast<std::uint64_t>(2 * perEdge) * vertexStride(mask);
    if (bytes > render->current().byteCapacity) {
        // Too long for the whole batch buffer: dropped before its vertices are built.
        render->countDropped(bytes);
        accessor.clearTextureStages();
        return;
    }

    const auto edgePoints = static_cast<std::size_t>(perEdge);
    const auto vertexCount = static_cast<std::size_t>(2 * perEdge);
    std::vector<Vector3f> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
    std::vector<Vector3f> smoothLeft, smoothRight, positions;
    std::vector<Vector4> colours, shading;
    std::vector<std::array<float, 2>> uvs, uvs2;
    try {
        smoothLeft.resize(edgePoints);
        smoothRight.resize(edgePoints);
        positions.resize(vertexCount);
        colours.resize(vertexCount);
        uvs.resize(vertexCount);
        uvs2.resize(secondUV ? vertexCount : 0);
        // One array holds five runs of vertexCount vectors, one run per stream, so stream s starts
        // at s * vertexCount.
        shading.resize(shadingStreams ? vertexCount * 5 : 0);
    } catch (const std::bad_alloc&) {
        accessor.clearTextureStages();
        return;
    }
    bindShaderDirect(accessor, variant);

    for (std::int32_t i = 0; i < n; ++i) {
        const RibbonPoint& point = points[static_cast<std::size_t>(i)];
        left[static_cast<std::size_t>(i)] = toPoint(difference(point.centre, point.side));
        right[static_cast<std::size_t>(i)] = toPoint(sum(point.centre, point.side));
    }
    // Each edge is smoothed on its own. Without subdivisions the edges are copied as they are,
    // which fits because edgePoints equals n then.
    if (k > 0) {
        splinePolyline(smoothLeft.data(), left.data(), n, k);
        splinePolyline(smoothRight.data(), right.data(), n, k);
    } else {
        smoothLeft = left;
        smoothRight = right;
    }

    const fxCoreBase& head = *points.front().particle;
    QuadUVs corners;
    computeQuadUVs(corners, record, head, false);
    // At least 1, so the divisions below hold for k = 0, where every point starts its own segment.
    const std::int32_t steps = std::max(k, 1);
    const Vector4& e = colour;
    for (std::size_t j = 0; j < edgePoints; ++j) {
        // Point j lies on the segment from particle i toward particle i + 1, at step s of it.
        const auto i = static_cast<std::int32_t>(
            std::min<std::size_t>(j / static_cast<std::size_t>(steps), static_cast<std::size_t>(n - 1)));
        // With n = 5 and k = 4, point 6 gives i = 1 and s = 0.5. The last point, 16, gives i = 4,
        // which has no next particle, so s is forced to 0.
        const bool last = j + 1 == edgePoints;
        const float s = last ? 0.0f : static_cast<float>(j % static_cast<std::size_t>(steps)) / steps;
        const fxCoreBase& particle = *points[static_cast<std::size_t>(i)].particle;
        // The last point reads the curves at 1, so the tail ends in the end-of-life colour
        // whatever its particle's age. The head likewise starts from 0. Between ages 0.2 and 0.4,
        // s = 0.5 reads at 0.3.
        float t = 1.0f;
        if (!last) {
            const float from = i == 0 ? 0.0f : particle.ageFraction;
            const float to = points[static_cast<std::size_t>(std::min(i + 1, n - 1))].particle->ageFraction;
            t = from + (to - from) * s;
        }
        Vector4 c{0.0f, 0.0f, 0.0f, 0.0f};
        float* channel[4] = {&c.x, &c.y, &c.z, &c.w};
        for (int ch = 0; ch < 4; ++ch) {
            *channel[ch] = std::clamp(fxCurve::evaluate(record.curves[kRed + ch], t), 0.0f, 1.0f);
        }
        // The emitter colour multiplies after the clamp, so it can still lift a channel above 1.
        c = {c.x * e.x, c.y * e.y, c.z * e.z, c.w * e.w};
        // Along the ribbon in particle segments; the head segment starts earlier between spawns so
        // that it stretches smoothly to the emitter.
        const float along = i == 0 ? (s * (1.0f + between) - between) / static_cast<float>(n)
                                   : (static_cast<float>(i) + s) / static_cast<float>(n);
        // Left and right vertices alternate, as the strip needs to join the two edges.
        const std::size_t l = 2 * j, r = 2 * j + 1;
        positions[l] = smoothLeft[j];
        positions[r] = smoothRight[j];
        colours[l] = colours[r] = c;
        // The left edge runs from corner 0 toward corner 1, the right from corner 2 toward corner
        // 3. With n = 5 and between = 0.25, along starts at -0.05, meets the second particle at
        // 0.2 and ends at 0.8.
        uvs[l] = {corners[0][0] + (corners[1][0] - corners[0][0]) * along,
                  corners[0][1] + (corners[1][1] - corners[0][1]) * along};
        uvs[r] = {corners[2][0] + (corners[3][0] - corners[2][0]) * along,
                  corners[2][1] + (corners[3][1] - corners[2][1]) * along};
        if (secondUV) {
            // V hangs on the particle's counter instead of its place in the list. Counter 9 with s
            // = 0.5 and tile2[1] = 2 gives -17; at s = 1 it reaches the value where a particle
            // with counter 8 starts, so the pattern joins.
            const float v = -(static_cast<float>(particle.childCounter) - s) * record.tile2[1];
            uvs2[l] = {0.0f, v};
            uvs2[r] = {record.tile2[0], v};
        }
    }

    if (shadingStreams) {
        ShadingStreams vectors;
        // The head's shading vectors serve the whole ribbon: they are repeated for every vertex,
        // or set once as parameters when the shader takes no such streams.
        getShadingStreams(*this, vectors, head, record);
        for (std::size_t v = 0; v < vertexCount; ++v) {
            for (std::size_t s = 0; s < 5; ++s) {
                shading[s * vertexCount + v] = vectors[s];
            }
        }
    } else {
        setShadingParams(*this, head, record);
    }
    // The centres and sides already include outerMatrix, so any other local matrix would place
    // them twice.
    accessor.setLocal(Matrix44::identity());
    BatchRecord batch;
    // The batch only points into the local vectors, so they must stay alive and unresized until
    // the draw call.
    batch.streams[0] = positions.data();
    batch.streams[2] = colours.data();
    batch.streams[10] = uvs.data();
    if (secondUV) {
        batch.streams[11] = uvs2.data();
    }
    if (shadingStreams) {
        for (std::size_t s = 0; s < 5; ++s) {
            batch.streams[3 + s] = shading.data() + s * vertexCount;
        }
    }
    batch.count = static_cast<std::int32_t>(vertexCount);
    render->draw(accessor, fxRenderDx11::kStrip, batch);
    finishDraw(accessor);
}

} // namespace Fx
