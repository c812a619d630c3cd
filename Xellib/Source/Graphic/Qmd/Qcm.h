#pragma once

#include "Xellib/Source/Graphic/Qmd/Qmo.h"

#include <cstdint>

namespace Xellib {

// A camera motion: a qmo1 image with an 80-byte camera block. Node 0 is the camera (its translation the
// eye, its y axis up), node 1 the target, node 2 the lens (z translation x 100 = focal length in mm).
// Threads: bound on a resource loader thread, then used by the thread that plays it (Update).
class CQcm : public CQmo {
public:
    CQcm() = default;
    ~CQcm() override;

    // Refuses a wrong magic or an image without a camera block; binds without marking the image.
    int construct(const std::uint8_t* image, std::uint64_t size, void* block) override;
    // The motion's evaluation; with more than two nodes the lens node sets the field of view.
    void evaluate(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices, float frame,
                  bool interpolate, bool mapToModel) override;
    // The largest x, y and z node 0's translation takes over the whole frames (fourth component 1).
    virtual void computeExtents();
    virtual float getFieldOfView() const;
    virtual float getAspect() const;
    virtual float getNear() const;
    virtual float getFar() const;
    virtual const Vector4& getExtents() const;

    // up16(144 + 4 x nodes) + 16 x clip units + up16(12 x tracks) + keys x key size; 0 when the head
    // cannot be read.
    static std::uint64_t computeImageSize(const std::uint8_t* image, std::uint64_t size);

    float getFocalLength() const noexcept { return _focalLength; }
    float getAperture() const noexcept { return _aperture; }

private:
    float _aspect = 0.0f;
    float _near = 0.0f;
    float _far = 0.0f;
    float _focalLength = 0.0f;
    float _aperture = 0.0f;
    float _fieldOfView = 0.0f;
    Vector4 _extents{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Xellib
