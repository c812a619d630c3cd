/*
 * Carries one placed use of a model from local poses to draw calls. update has the model turn the
 * poses into joint world matrices and a skin palette, then steps both animation players. begin
 * lends this instance's texture, palette and material callback to the model, the draw calls go
 * node by node, and end clears the texture and callback again. That state sits in the model, so
 * draws belong between begin and end of the same instance. construct supplies the per-joint
 * arrays; without them update only moves the animation frames.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"

#include <cstring>
#include <new>

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Resource/Policy.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"

namespace Xellib {

namespace {

// Handed to advanceAnimeFrame when a player has no animation to ask for its end frame; it is the
// largest value 16 bits hold.
constexpr std::uint16_t kDefaultEndFrame = 65535;

void setMatrix(std::uint32_t hash, const Matrix44& m) {
    ConstantEngine::getInstance()->set(ConstantEngine::kMatrix, hash, &m, 1);
}

} // namespace

// Starts on the same shared override that setOverwriteShader falls back to on null.
CQmd2Instance::CQmd2Instance() : _overwrite(OverwriteShader::sharedDefault()) {}

// Only a block this instance allocated is freed; a caller's block and arrays taken over by
// shareStateFrom stay with their owners.
CQmd2Instance::~CQmd2Instance() {
    freeBlock();
    _objPlayer.reset();
    _matPlayer.reset();
    _modelHandle.release();
    _textureHandle.release();
}

// The array pointers still point into the freed block afterwards, so a caller that lives on must
// reassign them, as construct and shareStateFrom do.
void CQmd2Instance::freeBlock() {
    if (_ownedBlock != nullptr) {
        MemFree(_ownedBlock);
        _ownedBlock = nullptr;
    }
}

void CQmd2Instance::setModelHandle(const Resource::Handle& handle) {
    _modelHandle = handle;
    setModel(_modelHandle.empty() ? nullptr
                                  : static_cast<CQmd2*>(_modelHandle.getObject(&Resource::TypeTags::Qmd2)));
}

// Both players go back to the new model's own animations, which drops an earlier setMatAnime
// choice but keeps frames and speeds. The per-joint arrays are not resized here; update compares
// their count with the model's before it skins.
void CQmd2Instance::setModel(CQmd2* model) {
    _model = model;
    _skinStale = true;
    _objPlayer.anime = model != nullptr ? &model->getObjAnime() : nullptr;
    _matPlayer.anime = model != nullptr ? &model->getMatAnime() : nullptr;
}

void CQmd2Instance::constructWithHandle(const Resource::Handle& handle, void* block, std::int32_t count) {
    _modelHandle = handle;
    construct(_modelHandle.empty() ? nullptr
                                   : static_cast<CQmd2*>(_modelHandle.getObject(&Resource::TypeTags::Qmd2)),
              block, count);
}

void CQmd2Instance::construct(CQmd2* model, void* block, std::int32_t count) {
    _matPlayer.reset();
    _externalPoses = nullptr;
    setModel(model);
    if (model == nullptr) {
        return;
    }
    if (count < 0) {
        count = model->getJointCount();
    }
    if (count == 0 || model->getJointCount() == 0) {
        return;
    }
    // A second construct lets the earlier block go.
    freeBlock();
    // A caller's block must hold count x 196 bytes and outlive its use here, since it is never
    // recorded in _ownedBlock and so never freed.
    if (block == nullptr) {
        _ownedBlock = CpuMemAlign(16, std::size_t(count) * kJointBytes, "Graphic\\Qmd\\Qmd2Instance",
                                  "Xellib::CQmd2Instance::construct", 139);
        block = _ownedBlock;
        // The arrays may still point into the block freed above, so a failed allocation clears
        // them all. With no palette update skips skinning, and getJointMatrix answers identity.
        if (block == nullptr) {
            _palette = _world = _poses = nullptr;
            _map = nullptr;
            _jointCount = 0;
            return;
        }
    }
    // The block holds three matrix arrays and then the map, 3 x 64 + 4 = 196 bytes a joint. For 10
    // joints the palette starts at byte 0, the world matrices at 640, the poses at 1280 and the
    // map at 1920, ending at 1960. The matrices come first so that the block's 16-byte alignment
    // carries over to them.
    const auto n = static_cast<std::size_t>(count);
    auto* bytes = static_cast<std::uint8_t*>(block);
    _palette = new (bytes) Matrix44[n];
    _world = new (bytes + n * sizeof(Matrix44)) Matrix44[n];
    _poses = new (bytes + 2 * n * sizeof(Matrix44)) Matrix44[n];
    _map = new (bytes + 3 * n * sizeof(Matrix44)) std::int32_t[n];
    _jointCount = count;
    // Until poses are written each joint rests at identity, and joint i reads pose i.
    for (std::size_t i = 0; i < n; ++i) {
        _palette[i] = _world[i] = _poses[i] = Matrix44::identity();
        _map[i] = static_cast<std::int32_t>(i);
    }
}

void CQmd2Instance::useTextureHandle(const Resource::Handle& handle) {
    _textureHandle = handle;
    _texture = _textureHandle.empty() ? nullptr : _textureHandle.get();
}

// No handle backs a plain pointer, so the caller keeps the container alive while it is set here.
void CQmd2Instance::useTexture(const Texture* container) {
    _textureHandle.release();
    _texture = container;
}

void CQmd2Instance::setMatAnime(const CQmd2MatAnime* anime) {
    _matPlayer.anime = anime != nullptr ? anime : _model != nullptr ? &_model->getMatAnime() : nullptr;
}

namespace {

// The hash that joints are matched by is the first word of a 24-byte record, so joint 3 is read at
// byte 72. The index must lie inside the table.
std::uint32_t jointHash(const CQmd2::NodeTable& joints, std::int32_t i) {
    return loadU32(joints.entries + std::size_t(i) * Qmd2::kJointRecord);
}

} // namespace

// Matching joints get -1 in the pose map, which names no pose. The loop stops at the smaller of
// the skeleton and the array count, so a short map is not overrun. Unbinding lasts until the map
// is written again, for example by bindJointsTo or construct.
void CQmd2Instance::unbindJoints(const std::uint32_t* hashes, std::int32_t count) {
    if (_model == nullptr || _map == nullptr || hashes == nullptr) {
        return;
    }
    const CQmd2::NodeTable joints = _model->getNodeTable();
    for (std::int32_t i = 0; i < joints.count && i < _jointCount; ++i) {
        for (std::int32_t k = 0; k < count; ++k) {
            if (hashes[k] == jointHash(joints, i)) {
                _map[i] = -1;
                _skinStale = true;
            }
        }
    }
}

// Rewrites the map so that poses laid out in the other model's joint order can drive this
// skeleton. If joint 2 here has the hash of joint 5 there, _map[2] becomes 5. Earlier unbindJoints
// marks in the range are overwritten.
void CQmd2Instance::bindJointsTo(const CQmd2* other) {
    if (_model == nullptr || _map == nullptr || other == nullptr) {
        return;
    }
    const CQmd2::NodeTable joints = _model->getNodeTable();
    for (std::int32_t i = 0; i < joints.count && i < _jointCount; ++i) {
        _map[i] = other->findJointByHash(jointHash(joints, i));
    }
    _skinStale = true;
}

void CQmd2Instance::update() {
    if (_model == nullptr) {
        return;
    }
    // Arrays smaller than the model's skeleton would be written past: such an instance is not skinned.
    const Matrix44* poses = _externalPoses != nullptr ? _externalPoses : _poses;
    if (_palette != nullptr && _jointCount >= _model->getJointCount() && posesChangedSinceSkin(poses)) {
        _model->computeSkinMatricesMapped(_palette, _world, poses, _map);
        // The pose contents are copied, not just their address, so poses edited in place are
        // noticed at the next update.
        _skinnedPoses.assign(poses, poses + _model->getJointCount());
        _skinStale = false;
    }
    // The frames move even when skinning was skipped, so a second update in the same frame would
    // step the animations twice.
    advanceAnimeFrame(_objPlayer.frame, _objPlayer.speed,
                      _objPlayer.anime != nullptr ? _objPlayer.anime->getEndFrame() : kDefaultEndFrame);
    advanceAnimeFrame(_matPlayer.frame, _matPlayer.speed,
                      _matPlayer.anime != nullptr ? _matPlayer.anime->getEndFrame() : kDefaultEndFrame);
}

// The pose map holds indices below the model's joint count, so those poses are all the skin reads.
bool CQmd2Instance::posesChangedSinceSkin(const Matrix44* poses) const {
    const auto count = static_cast<std::size_t>(_model->getJointCount());
    // The size test comes before memcmp so that the comparison never runs past the stored copy.
    // Comparing bytes is strict: 0 and -0 count as different, which costs one extra skin and no
    // more.
    return _skinStale || poses == nullptr || _skinnedPoses.size() != count ||
           std::memcmp(_skinnedPoses.data(), poses, count * sizeof(Matrix44)) != 0;
}

// Marks the pass in the model's flags once begin has run; pass 2 sets bit value 4. A pass outside
// 0 to 3 still begins but sets no flag.
void CQmd2Instance::beginPass(std::int32_t pass, const void* argument) {
    begin(argument);
    if (_model != nullptr && pass >= 0 && pass < 4) {
        _model->setPassFlags(_model->getPassFlags() | (1u << pass));
    }
}

void CQmd2Instance::begin(const void*) {
    if (_model == nullptr) {
        return;
    }
    if (_texture != nullptr) {
        _model->useTexture(_texture);
    }
    _model->setJointPalette(getDrawPalette());
    // The model receives the address of this instance's player, so the instance must stay alive
    // until end clears the callback.
    _model->setMaterialCallback(&materialAnimeCallback, &_matPlayer);
    setMatrix(Qmd2InstanceConstants::ViewProject, _viewProject);
    setMatrix(Qmd2InstanceConstants::Local, _world4);
    _model->bindBuffersDefault();
}

// Callers check the model first. Visibility is looked up at the whole frame, while the node matrix
// uses the fractional frame if the player has kInterpolate set.
void CQmd2Instance::drawOne(std::int32_t node, const Matrix44& world) {
    const CQmd2ObjAnime& anime = _objPlayer.anime != nullptr ? *_objPlayer.anime : _model->getObjAnime();
    const std::uint16_t frame = Qmd2Channel::integerFrame(_objPlayer.frame);
    if (!anime.isVisible(node, frame)) {
        return;
    }
    Matrix44 m;
    const bool hasTransform = (_objPlayer.flags & CQmd2ObjAnimePlayer::kInterpolate) != 0
                                  ? anime.computeNodeMatrixInterpolated(m, node, _objPlayer.frame)
                                  : anime.computeNodeMatrix(m, node, frame);
    if (hasTransform) {
        Matrix44 local;
        multiplyMatrix(local, world, m);
        setMatrix(Qmd2InstanceConstants::SecondLocal, local);
    }
    _model->drawNode(this, node);
}

void CQmd2Instance::drawNode(std::int32_t node) {
    if (_model != nullptr) {
        const Matrix44 world = _world4;
        drawOne(node, world);
    }
}

void CQmd2Instance::drawNodes() {
    if (_model == nullptr) {
        return;
    }
    // One copy serves the whole loop, so each node is placed by the same world matrix even if
    // _world4 changes during drawing.
    const Matrix44 world = _world4;
    for (std::int32_t n = 0; n < _model->getNodeCount(); ++n) {
        drawOne(n, world);
    }
}

// Goes straight to the model, without the visibility test and node transform that drawOne applies.
void CQmd2Instance::drawNodeOutline(std::int32_t node) {
    if (_model != nullptr) {
        _model->drawNodeOutline(node);
    }
}

void CQmd2Instance::drawNodesOutline() {
    if (_model != nullptr) {
        _model->drawNodesOutline();
    }
}

// Undoes beginPass: end detaches the instance first, then only this pass's bit is cleared and the
// other passes keep theirs.
void CQmd2Instance::endPass(std::int32_t pass, const void* argument) {
    end(argument);
    if (_model != nullptr && pass >= 0 && pass < 4) {
        _model->setPassFlags(_model->getPassFlags() & ~(1u << pass));
    }
}

void CQmd2Instance::end(const void*) {
    if (_model == nullptr) {
        return;
    }
    // Detaching keeps later draws of the same model from using this instance's texture or calling
    // back into its player.
    _model->useTexture(nullptr);
    _model->setMaterialCallback(nullptr, nullptr);
    _model->endDraw();
}

Matrix44* CQmd2Instance::getSkinPalette() const {
    return _palette;
}

const Matrix44* CQmd2Instance::getDrawPalette() const {
    return _palette;
}

CQmd2* CQmd2Instance::getModel() const {
    return _model;
}

void CQmd2Instance::getJointMatrix(Matrix44& out, std::int32_t joint) const {
    out = _world != nullptr && joint >= 0 && joint < _jointCount ? _world[joint] : Matrix44::identity();
}

// Writes the world matrix and, where inverse binds exist, the matching palette row, so a draw sees
// the change at once. Child joints are not moved. The stale mark makes the next skinning update
// rebuild both arrays from the poses, so call this after update and before drawing.
void CQmd2Instance::setJointMatrix(const Matrix44& matrix, std::int32_t joint) {
    if (_world == nullptr || joint < 0 || joint >= _jointCount) {
        return;
    }
    _world[joint] = matrix;
    _skinStale = true;
    if (_model != nullptr && _palette != nullptr && _model->getInverseBindMatrices() != nullptr &&
        joint < _model->getJointCount()) {
        multiplyMatrix(_palette[joint], _world[joint], _model->getInverseBindMatrices()[joint]);
    }
}

void CQmd2Instance::setObjAnimeFrame(float frame) {
    _objPlayer.frame = frame;
}
float CQmd2Instance::getObjAnimeFrame() const {
    return _objPlayer.frame;
}
void CQmd2Instance::setObjAnimeSpeed(float speed) {
    _objPlayer.speed = speed;
}
float CQmd2Instance::getObjAnimeSpeed() const {
    return _objPlayer.speed;
}
void CQmd2Instance::setMatAnimeFrame(float frame) {
    _matPlayer.frame = frame;
}
float CQmd2Instance::getMatAnimeFrame() const {
    return _matPlayer.frame;
}
void CQmd2Instance::setMatAnimeSpeed(float speed) {
    _matPlayer.speed = speed;
}
float CQmd2Instance::getMatAnimeSpeed() const {
    return _matPlayer.speed;
}

// Samples at the whole frame, without interpolation. With no material animation it returns false
// and leaves out untouched.
bool CQmd2Instance::getMaterialParam(float& out, std::int32_t material, std::uint32_t parameter) const {
    return _matPlayer.anime != nullptr &&
           _matPlayer.anime->getParam(out, material, parameter, Qmd2Channel::integerFrame(_matPlayer.frame));
}

void CQmd2Instance::setOverwriteShader(const OverwriteShader* shader) {
    _overwrite = shader != nullptr ? shader : OverwriteShader::sharedDefault();
}

// The self check matters because freeBlock would release the very arrays being kept. Afterwards
// both instances read and write the same arrays, so the owner must outlive this use and not
// construct again meanwhile. World and view-projection matrices and the shader override stay this
// instance's own.
void CQmd2Instance::shareStateFrom(const CQmd2Instance& other) {
    if (&other == this) {
        return;
    }
    freeBlock();
    // The record of last skinned poses is not taken over, so the next update must not trust it.
    _skinStale = true;
    _model = other._model;
    _modelHandle = other._modelHandle;
    _texture = other._texture;
    _textureHandle = other._textureHandle;
    _palette = other._palette;
    _world = other._world;
    _poses = other._poses;
    _map = other._map;
    _jointCount = other._jointCount;
    _externalPoses = other._externalPoses;
    _objPlayer.anime = other._objPlayer.anime;
    _objPlayer.frame = other._objPlayer.frame;
    _objPlayer.speed = other._objPlayer.speed;
    _objPlayer.flags = other._objPlayer.flags;
    _matPlayer.anime = other._matPlayer.anime;
    _matPlayer.frame = other._matPlayer.frame;
    _matPlayer.speed = other._matPlayer.speed;
    _matPlayer.flags = other._matPlayer.flags;
}

} // namespace Xellib
