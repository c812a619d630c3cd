#pragma once

#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Resource/Handle.h"

#include <cstdint>

namespace Xellib {

class CQcm;

// Plays a camera motion into matrices of its own and hands the camera its eye, target, up direction,
// field of view, aspect ratio and near and far distances. Plain-motion operations do nothing here.
// Threads: all operations on the one thread that runs the owner's update (Update).
class CQcmInstance : public CQmoInstance {
public:
    CQcmInstance();
    ~CQcmInstance() override;

    // Matrices (identity) followed by the records, in one block.
    void construct(std::int32_t nodeCount, void* block) override;
    void update(float dt) override;
    void changeMotion(CQmo* motion, float blendTime, std::uint32_t blendFlags) override;
    void bindMotion(CQmo* motion) override;
    void setMatrices(Matrix44* matrices) override;

    // Takes the handle's "Qcm" object (throws the null-access domain error when empty or mistyped, keeping
    // the previous camera motion) and binds it; the received handle is released in every case.
    virtual void bindCameraMotionResource(Resource::Handle handle);
    virtual void bindCameraMotion(CQcm* cameraMotion);
    virtual void getPosition(Vector4& out) const;
    virtual void getUp(Vector4& out) const;
    virtual void getTarget(Vector4& out) const;
    virtual float getFieldOfView() const;
    virtual float getAspect() const;
    virtual float getNear() const;
    virtual float getFar() const;
    // Null without a camera motion.
    virtual const Vector4* getExtents() const;

    CQcm* getCameraMotion() const noexcept { return _cameraMotion; }

    // Bytes construct takes for a node count: the matrices, then the records rounded up to 32.
    static std::size_t blockSize(std::int32_t nodeCount);

private:
    CQcm* _cameraMotion = nullptr;
    Resource::Handle _cameraHandle;
};

} // namespace Xellib
