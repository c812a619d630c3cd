/*
 * Binds a camera motion image and derives the lens values that playback needs. construct validates
 * the head, camera block and track layout in turn, computes the starting field of view, binds the
 * tracks and then samples the motion once to find its extents. Later evaluate calls fill the
 * caller's matrices and may replace the field of view, which is stored in the motion itself and so
 * reflects the latest evaluation.
 */
#include "Xellib/Source/Graphic/Qmd/Qcm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace Xellib {

using namespace QmoFormat;

namespace {

// Byte offsets from the start of the camera block. The aperture is stored in inches and converted
// to millimetres on loading, to match the focal length.
constexpr std::uint64_t kAspect = 48;
constexpr std::uint64_t kNear = 52;
constexpr std::uint64_t kFar = 56;
constexpr std::uint64_t kAperture = 60;
constexpr std::uint64_t kFocalLength = 68;
constexpr float kMillimetresPerInch = 25.4f;

} // namespace

CQcm::~CQcm() = default;

std::uint64_t CQcm::computeImageSize(const std::uint8_t* image, std::uint64_t size) {
    return imageSize(image, size, kCameraHeadSize);
}

int CQcm::construct(const std::uint8_t* image, std::uint64_t size, void* block) {
    clearBinding();
    if (image == nullptr || size < kHeadSize) {
        return refuse("head cut short");
    }
    if (loadU32(image) != kMagic) {
        return refuse("not a qmo1 image");
    }
    const std::uint64_t cameraAt = loadU16(image + 10);
    if (cameraAt == 0) {
        return refuse("no camera block");
    }
    std::uint64_t boundSize = size;
    // takeImage can change both the address and the size, so everything after this reads bound and
    // checks against boundSize.
    std::uint8_t* bound = takeImage(image, block, computeImageSize(image, size), boundSize);
    if (bound == nullptr) {
        return refuse("image cut short");
    }
    if (cameraAt + kCameraBlockSize > boundSize) {
        return refuse("camera block outside the image");
    }
    const std::uint64_t subOffset = loadU32(bound + 4);
    Layout layout;
    if (const char* why = readLayout(bound, boundSize, subOffset, layout)) {
        return refuse(why);
    }
    const std::uint8_t* camera = bound + cameraAt;
    _aspect = loadF32(camera + kAspect);
    _near = loadF32(camera + kNear);
    _far = loadF32(camera + kFar);
    _focalLength = loadF32(camera + kFocalLength);
    _aperture = loadF32(camera + kAperture) * kMillimetresPerInch;
    // An aperture of 25.4 mm with a focal length of 12.7 mm gives atan2(25.4, 25.4), 45 degrees,
    // doubled to 90. The result is in radians, and atan2 avoids a division when the focal length
    // is 0.
    _fieldOfView = 2.0f * std::atan2(_aperture, 2.0f * _focalLength);
    // Must precede computeExtents, which evaluates the bound image.
    bind(bound, subOffset, layout, block);
    computeExtents();
    return 0;
}

void CQcm::evaluate(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices, float frame,
                    bool interpolate, bool mapToModel) {
    evaluateTracks(records, recordCount, matrices, frame, interpolate, mapToModel);
    // The lens slot exists only when the caller's records (and so its matrices) reach it.
    if (_image != nullptr && matrices != nullptr && _layout.nodeCount > 2 && recordCount > 2) {
        // A lens z of 0.5 stands for 50 mm. _focalLength keeps the value from the camera block.
        _fieldOfView = 2.0f * std::atan2(_aperture, 2.0f * 100.0f * matrices[2].m[2][3]);
    }
}

void CQcm::computeExtents() {
    // Starting from the lowest float lets a path with only negative coordinates give its true
    // maximum. With no nodes or no frames these values remain.
    _extents = Vector4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    const std::int32_t nodes = _layout.nodeCount;
    if (_image == nullptr || nodes <= 0) {
        return;
    }
    // Room for every node, not just the three a camera uses.
    std::vector<MotionNodeRecord> records(static_cast<std::size_t>(nodes));
    std::vector<Matrix44> matrices(static_cast<std::size_t>(nodes), Matrix44::identity());
    for (std::int32_t i = 0; i < nodes; ++i) {
        // Every node is enabled and given its own index, so node 0's result lands in matrices[0].
        records[i].modelIndex = static_cast<std::int16_t>(i);
        records[i].enabledIndex = static_cast<std::int16_t>(i);
        records[i].mirrorIndex = -1;
    }
    for (std::int32_t f = 0; f < _layout.frameCount; ++f) {
        // Calls evaluateTracks rather than evaluate so that sampling leaves the field of view as
        // construct computed it.
        evaluateTracks(records.data(), nodes, matrices.data(), static_cast<float>(f), false, false);
        _extents.x = std::max(_extents.x, matrices[0].m[0][3]);
        _extents.y = std::max(_extents.y, matrices[0].m[1][3]);
        _extents.z = std::max(_extents.z, matrices[0].m[2][3]);
    }
}

float CQcm::getFieldOfView() const {
    return _fieldOfView;
}

float CQcm::getAspect() const {
    return _aspect;
}

float CQcm::getNear() const {
    return _near;
}

float CQcm::getFar() const {
    return _far;
}

const Vector4& CQcm::getExtents() const {
    return _extents;
}

} // namespace Xellib
