#pragma once

#include <cstdint>
#include <vector>

#include "Xellib/Source/Graphic/Qmd/Qmd2Anime.h"
#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Xellib {

class CQmd2;
class Texture;
class OverwriteShader;

// One drawable use of a model: per-joint arrays (skin palette A, joint world matrices B, local poses
// C, pose map D), its own object and material animation players, world and view-projection matrices,
// an optional texture container and a shader override.
// Lifecycle: constructed empty -> setModel/construct -> per frame: write poses, update, begin, draws,
// end -> destroyed. Threads: the owner updates it on the update thread and draws it on the main
// thread's draw pass; it has no locks.
class CQmd2Instance {
public:
    static constexpr std::uint32_t kJointBytes = 196;

    CQmd2Instance();
    CQmd2Instance(const CQmd2Instance&) = delete;
    CQmd2Instance& operator=(const CQmd2Instance&) = delete;

    virtual ~CQmd2Instance();
    // Keeps the handle and uses its model.
    virtual void setModelHandle(const Resource::Handle& handle);
    virtual void setModel(CQmd2* model);
    virtual void constructWithHandle(const Resource::Handle& handle, void* block, std::int32_t count);
    // A negative count means the model's joint count; without a block it allocates count x 196 bytes.
    virtual void construct(CQmd2* model, void* block, std::int32_t count);
    virtual void useTextureHandle(const Resource::Handle& handle);
    virtual void useTexture(const Texture* container);
    // Plays another model's material animation; null returns to the model's own.
    virtual void setMatAnime(const CQmd2MatAnime* anime);
    virtual void unbindJoints(const std::uint32_t* hashes, std::int32_t count);
    virtual void bindJointsTo(const CQmd2* other);
    // Skins from the poses and advances both animation frames.
    virtual void update();
    virtual void beginPass(std::int32_t pass, const void* argument);
    virtual void begin(const void* argument);
    virtual void drawNode(std::int32_t node);
    virtual void drawNodes();
    virtual void drawNodeOutline(std::int32_t node);
    virtual void drawNodesOutline();
    virtual void endPass(std::int32_t pass, const void* argument);
    virtual void end(const void* argument);
    virtual Matrix44* getSkinPalette() const;
    // The palette drawing uses (derived instances draw from a copy of their own).
    virtual const Matrix44* getDrawPalette() const;
    virtual CQmd2* getModel() const;
    virtual void getJointMatrix(Matrix44& out, std::int32_t joint) const;
    virtual void setJointMatrix(const Matrix44& matrix, std::int32_t joint);
    virtual void setObjAnimeFrame(float frame);
    virtual float getObjAnimeFrame() const;
    virtual void setObjAnimeSpeed(float speed);
    virtual float getObjAnimeSpeed() const;
    virtual void setMatAnimeFrame(float frame);
    virtual float getMatAnimeFrame() const;
    virtual void setMatAnimeSpeed(float speed);
    virtual float getMatAnimeSpeed() const;
    virtual bool getMaterialParam(float& out, std::int32_t material, std::uint32_t parameter) const;

    Matrix44* getLocalPoses() const { return _poses; }
    Matrix44* getJointWorldMatrices() const { return _world; }
    std::int32_t* getPoseMap() const { return _map; }
    std::int32_t getJointArrayCount() const { return _jointCount; }
    // Poses read by update instead of C while set.
    void setExternalPoses(const Matrix44* poses) { _externalPoses = poses; }
    void setWorldMatrix(const Matrix44& m) { _world4 = m; }
    const Matrix44& getWorldMatrix() const { return _world4; }
    void setViewProjection(const Matrix44& m) { _viewProject = m; }
    const Matrix44& getViewProjection() const { return _viewProject; }
    const OverwriteShader* getOverwriteShader() const { return _overwrite; }
    void setOverwriteShader(const OverwriteShader* shader);
    // Takes the other instance's model, textures and their handles, per-joint arrays (shared, not
    // copied: this instance frees none of them) and both players. The owner's thread.
    void shareStateFrom(const CQmd2Instance& other);
    // The palette and joint world matrices are a function of the model, the pose map and the poses, so
    // update skins again only when the poses differ from those it last skinned. Writes that bypass the
    // poses (a palette row copied in from elsewhere) call this so the next update skins whatever the
    // poses hold.
    void markSkinStale() { _skinStale = true; }
    CQmd2ObjAnimePlayer& objAnimePlayer() { return _objPlayer; }
    CQmd2MatAnimePlayer& matAnimePlayer() { return _matPlayer; }

private:
    void freeBlock();
    bool posesChangedSinceSkin(const Matrix44* poses) const;
    void drawOne(std::int32_t node, const Matrix44& world);

    void* _ownedBlock = nullptr;
    CQmd2* _model = nullptr;
    Resource::Handle _modelHandle;
    const Texture* _texture = nullptr;
    Resource::Handle _textureHandle;
    Matrix44* _palette = nullptr;
    Matrix44* _world = nullptr;
    Matrix44* _poses = nullptr;
    std::int32_t* _map = nullptr;
    std::int32_t _jointCount = 0;
    const Matrix44* _externalPoses = nullptr;
    CQmd2ObjAnimePlayer _objPlayer;
    CQmd2MatAnimePlayer _matPlayer;
    Matrix44 _world4 = Matrix44::identity();
    Matrix44 _viewProject = Matrix44::identity();
    const OverwriteShader* _overwrite = nullptr;
    // The poses of the last skin, for the model's joints, and whether a write since then went around them.
    std::vector<Matrix44> _skinnedPoses;
    bool _skinStale = true;
};

} // namespace Xellib
