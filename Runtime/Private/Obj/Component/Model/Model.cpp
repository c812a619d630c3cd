/*
 * Runs a skinned model through each frame and hands a steady copy of it to the drawing thread.
 * Registered variants own their instances and joint memory, while _instance borrows the arrays of
 * the current variant and is what the update phase animates. update() writes joint rotations into
 * the local poses, updates the instance, lets the modifiers change poses, and copies linked joints
 * into the palette last. sync() then copies the palette, node flags, shader constants and layer
 * shaders into _drawState. draw() works through a DrawView, which refers either to the live lists
 * or to those copies.
 */
#include "Runtime/Private/Obj/Component/Model/Model.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/Curve.h"
#include "Runtime/Private/System/ProfilerMarker.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace XelEngine::Component {
namespace {

// Compared for exact equality in setMatAnimePlay, which works because 239.0 has an exact float
// representation.
constexpr float kUnset = 239.0f;
// The variant instances are built with placement new, so their raw blocks must already have the
// alignment of the type.
constexpr std::size_t kInstanceAlignment = alignof(Xellib::CQmd2Instance);
constexpr std::size_t kBufferAlignment = 32;

// The hash is the first four bytes of a fixed-size record, so record 3 starts at 3 * kJointRecord.
// The index is not checked here; callers keep it between 0 and joints.count - 1.
std::uint32_t jointHashAt(const Xellib::CQmd2::NodeTable& joints, std::int32_t index) {
    return Xellib::loadU32(joints.entries + static_cast<std::size_t>(index) * Xellib::Qmd2::kJointRecord);
}

void setConstant(std::uint16_t kind, std::uint32_t hash, const std::array<float, 16>& value) {
    // A kind other than matrix or float4 is set as a single float. The value array has room for 16
    // floats whatever the type.
    const std::int32_t type = kind == ShaderParam::kMatrix   ? Xellib::ConstantEngine::kMatrix
                              : kind == ShaderParam::kFloat4 ? Xellib::ConstantEngine::kFloat4
                                                             : Xellib::ConstantEngine::kFloat;
    Xellib::ConstantEngine::getInstance()->set(type, hash, value.data(), 1);
}

} // namespace

// The second-pass default is read from the world parameters, so the WorldManager and its params
// must exist before a Model is constructed.
Model::Model()
    : _work(std::make_unique<ModelWork>()),
      _secondPass(WorldManager::getInstance()->params()->modelPassDefault) {}

Model::~Model() {
    // The active instance only shares the variants' arrays; it frees nothing of them.
    _instance.shareStateFrom(Xellib::CQmd2Instance());
    for (ModelVariant& variant : _variants) {
        freeVariant(variant);
    }
}

void Model::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName(kClassName);
}

// ---- Variants --------------------------------------------------------------------------------

ModelVariant* Model::findVariant(std::uint32_t key) {
    // The result points into _variants and is good only until the vector grows or is destroyed;
    // look the key up again rather than keeping the pointer.
    auto it = std::find_if(_variants.begin(), _variants.end(),
                           [key](const ModelVariant& variant) { return variant.key == key; });
    return it != _variants.end() ? &*it : nullptr;
}

const ModelVariant* Model::getCurrentModel() const {
    // A negative key means that no variant is current. The signed member also keeps key 0 usable
    // as an ordinary key.
    if (_currentKey < 0) {
        return nullptr;
    }
    const auto key = static_cast<std::uint32_t>(_currentKey);
    auto it = std::find_if(_variants.begin(), _variants.end(),
                           [key](const ModelVariant& variant) { return variant.key == key; });
    return it != _variants.end() ? &*it : nullptr;
}

// Both instances were made with placement new in engine memory, so each destructor is called by
// hand before its block is released.
void Model::freeVariant(ModelVariant& variant) {
    if (variant.instance != nullptr) {
        variant.instance->~CQmd2Instance();
        freeOwned(variant.instance);
    }
    if (variant.bufferInstance != nullptr) {
        // The matrix buffer is reached only through the buffer instance, so it has to be released
        // before that instance is destroyed.
        freeOwned(variant.bufferInstance->getMatrixBuffer());
        variant.bufferInstance->~CBufferQmd2Instance();
        freeOwned(variant.bufferInstance);
    }
    freeOwned(variant.jointBlock);
    // Resetting the record leaves no pointer to the released blocks behind.
    variant = ModelVariant{};
}

// The drawing thread may be drawing this frame from the instance the last sync handed it: its change
// waits for the next sync, so the frame is drawn whole from what that sync prepared.
void Model::setUpDrawSide(ModelVariant& variant) {
    if (variant.bufferInstance == _drawState.instance) {
        // A key waits at most once, however often its variant changes before the sync. The sync
        // looks the variant up again and so sets it up with its latest model and textures.
        if (std::find(_drawSidePending.begin(), _drawSidePending.end(), variant.key) ==
            _drawSidePending.end()) {
            _drawSidePending.push_back(variant.key);
        }
        return;
    }
    CBufferQmd2Instance* buffer = variant.bufferInstance;
    // The draw side gets no joint block and a joint count of 0, because it draws from its matrix
    // buffer.
    buffer->construct(variant.model, nullptr, 0);
    buffer->useTexture(variant.textures);
    // The buffer is null when its allocation failed in setModel. Otherwise all 255 rows become
    // identity, so no matrices of an earlier model remain in it.
    if (Matrix44* matrices = buffer->getMatrixBuffer(); matrices != nullptr) {
        std::fill(matrices, matrices + kMaxJoints, Matrix44::identity());
    }
}

// Leaves the variants registered but selects none of them. Taking over the state of an empty
// instance makes _instance let go of the variant's arrays, which must happen before its joint
// block is freed.
void Model::clearCurrent() {
    _model = nullptr;
    _textures = nullptr;
    _currentKey = -1;
    _work->drawInstance = nullptr;
    _instance.shareStateFrom(Xellib::CQmd2Instance());
}

bool Model::tooManyJoints(const Xellib::CQmd2* model) {
    // A model with 255 joints passes and one with 256 does not. A null model passes too, so a key
    // can be registered without a model.
    return model != nullptr && model->getJointCount() > kMaxJoints;
}

void Model::setModel(Xellib::CQmd2* model, const Xellib::Texture* textures, std::uint32_t key) {
    // The joint block and the matrix buffer hold 255 joints; a bigger skeleton would be written past.
    if (tooManyJoints(model)) {
        Xellib::Resource::logResourceError("Model: a model with " + std::to_string(model->getJointCount()) +
                                           " joints is refused; at most 255 fit");
        return;
    }
    // A new key gets fresh instances; a known key keeps its instances and matrix buffer and gets a
    // new joint block. Both blocks are obtained before the variant is added, so a failed
    // allocation leaves _variants as it was.
    ModelVariant* variant = findVariant(key);
    if (variant == nullptr) {
        void* instanceBlock = allocOwned(sizeof(Xellib::CQmd2Instance), kInstanceAlignment);
        void* bufferBlock = allocOwned(sizeof(CBufferQmd2Instance), kBufferAlignment);
        if (instanceBlock == nullptr || bufferBlock == nullptr) {
            freeOwned(instanceBlock);
            freeOwned(bufferBlock);
            Xellib::Resource::logResourceError("Model: no engine memory for a model variant");
            return;
        }
        // Growing the vector may move the ModelVariant records, but the instances live in blocks
        // of their own, so _work->drawInstance and _drawState.instance stay valid.
        ModelVariant& added = _variants.emplace_back();
        added.key = key;
        added.instance = new (instanceBlock) Xellib::CQmd2Instance();
        added.bufferInstance = new (bufferBlock) CBufferQmd2Instance();
        variant = &added;
    } else {
        // The active instance shares the joint block that is about to be freed, so it must let go
        // first. Clearing the key also lets changeModel select the same key again below, where it
        // would otherwise return early.
        if (_currentKey >= 0 && static_cast<std::uint32_t>(_currentKey) == key) {
            clearCurrent();
        }
        freeOwned(variant->jointBlock);
        variant->jointBlock = nullptr;
    }
    variant->jointBlock = allocOwned(kJointBlockBytes, 16);
    // The matrix buffer has one size for every model, so a re-registered variant keeps its own.
    if (variant->bufferInstance->getMatrixBuffer() == nullptr) {
        if (void* matrices = allocOwned(kMatrixBufferBytes, kBufferAlignment)) {
            variant->bufferInstance->setMatrixBuffer(static_cast<Xellib::Matrix44*>(matrices),
                                                     kMatrixBufferBytes);
        }
    }
    if (variant->jointBlock == nullptr || variant->bufferInstance->getMatrixBuffer() == nullptr) {
        // The variant stays registered without a model rather than pointing into memory it lacks.
        freeOwned(variant->jointBlock);
        variant->jointBlock = nullptr;
        model = nullptr;
        Xellib::Resource::logResourceError("Model: no engine memory for a model's joints");
    }
    // After a failed allocation this constructs the instance with a null model, a null block and 0
    // joints, so the three always agree.
    variant->instance->construct(model, variant->jointBlock, model != nullptr ? kMaxJoints : 0);
    variant->instance->useTexture(textures);
    variant->model = model;
    variant->textures = textures;
    setUpDrawSide(*variant);
    // The first model registered becomes current by itself. If key 3 is set first and key 5 after
    // it, 3 stays current until changeModel(5); setting 3 again passes through clearCurrent and
    // selects it anew.
    if (_model == nullptr) {
        changeModel(key);
    }
}

void Model::replaceTexture(const Xellib::Texture* textures, std::uint32_t key) {
    ModelVariant* variant = findVariant(key);
    if (variant == nullptr) {
        return;
    }
    variant->textures = textures;
    variant->instance->useTexture(textures);
    setUpDrawSide(*variant);
    // The active instance and _textures hold their own texture pointers, so the current variant
    // needs them replaced here as well.
    if (_currentKey >= 0 && static_cast<std::uint32_t>(_currentKey) == key) {
        _instance.useTexture(textures);
        _textures = textures;
    }
}

// Returns true only when the current variant really changed; a key that is already current and a
// key that is not registered both give false.
bool Model::changeModel(std::uint32_t key) {
    if (_currentKey >= 0 && static_cast<std::uint32_t>(_currentKey) == key) {
        return false;
    }
    // Playback positions are read before shareStateFrom replaces the state of the active instance.
    // They are put back below only for an animation that was set on the component.
    const float matFrame = _instance.getMatAnimeFrame();
    const float matSpeed = _instance.getMatAnimeSpeed();
    const float objFrame = _instance.getObjAnimeFrame();
    const float objSpeed = _instance.getObjAnimeSpeed();
    ModelVariant* variant = findVariant(key);
    if (variant == nullptr) {
        return false;
    }
    _instance.shareStateFrom(*variant->instance);
    _model = variant->model;
    _textures = variant->textures;
    _currentKey = static_cast<std::int32_t>(key);
    // The drawing thread goes on with the instance in _drawState; this one reaches it at the next
    // sync.
    _work->drawInstance = variant->bufferInstance;
    // The variant brings its own animation player state, so an animation borrowed through
    // setObjAnime has to be attached again.
    if (_objAnimeSource != nullptr) {
        _instance.objAnimePlayer().anime = &_objAnimeSource->getObjAnime();
        _instance.setObjAnimeFrame(objFrame);
        _instance.setObjAnimeSpeed(objSpeed);
    }
    if (_matAnime != nullptr) {
        _instance.setMatAnime(nullptr);
        _instance.setMatAnimeFrame(matFrame);
        _instance.setMatAnimeSpeed(matSpeed);
    }
    // The pairs hold joint indices of this component's previous model, so each link is mapped
    // again to the new skeleton. A link whose source has gone ends up with no pairs.
    for (JointLink& link : _work->jointLinks) {
        buildJointLink(link, dynamic_cast<Model*>(getWeakComponent(link.source)));
    }
    // Joint indices differ between models, so each name is looked up again. A rotation whose joint
    // is missing gets -1 and writes no pose, but its record stays for a later model.
    for (JointRotate& rotate : _jointRotates) {
        rotate.jointIndex = _model != nullptr ? _model->findJointByName(rotate.jointName.c_str()) : -1;
    }
    return true;
}

void Model::setObjAnime(Xellib::CQmd2* source) {
    _objAnimeSource = source;
    // A null source falls back to the current model's own animation, or to none without a model.
    // The player keeps a pointer into the source, so the source must outlive its use here.
    _instance.objAnimePlayer().anime = source != nullptr   ? &source->getObjAnime()
                                       : _model != nullptr ? &_model->getObjAnime()
                                                           : nullptr;
}

void Model::setMatAnime(const void* enable) {
    // The pointer serves as an on/off mark: changeModel only compares it with null to decide
    // whether the material frame and speed carry over.
    _matAnime = enable;
    _instance.setMatAnime(nullptr);
}

void Model::setMatAnimePlay(float frame, float speed) {
    if (frame != kUnset) {
        _instance.setMatAnimeFrame(frame);
    }
    if (speed != kUnset) {
        _instance.setMatAnimeSpeed(speed);
    }
}

Xellib::CQmd2Instance* Model::getDrawInstance() {
    if (useSyncedValues()) {
        // This is null until a sync has handed over a current variant.
        return _drawState.instance;
    }
    return &_instance;
}

void Model::setOverwriteShader(Xellib::CQmd2Instance* instance, const Xellib::OverwriteShader* shader) {
    if (instance != nullptr) {
        // A null shader selects the shared default, which is how resetOverwriteShader undoes an
        // overwrite.
        instance->setOverwriteShader(shader != nullptr ? shader : Xellib::OverwriteShader::sharedDefault());
    }
}

void Model::resetOverwriteShader(Xellib::CQmd2Instance* instance) {
    setOverwriteShader(instance, nullptr);
}

void Model::setLayerShader(std::uint32_t layer, const Xellib::OverwriteShader* shader) {
    if (shader == nullptr) {
        // The map and its synced copy hold plain pointers. After a layer is removed or replaced,
        // the old shader must stay alive until the next sync has refreshed the copy.
        _layerShaders.erase(layer);
    } else {
        _layerShaders[layer] = shader;
    }
}

// ---- Joints ----------------------------------------------------------------------------------

Model::Matrix44 Model::getJointLocalMatrix(std::uint32_t jointHash) {
    Matrix44 local = Matrix44::identity();
    const DrawView view = drawView(useSyncedValues());
    if (view.model == nullptr) {
        return local;
    }
    const std::int32_t joint = view.model->findJointByHash(jointHash);
    Xellib::CQmd2Instance* instance = view.instance;
    if (joint >= 0 && instance != nullptr) {
        instance->getJointMatrix(local, joint);
    }
    return local;
}

Model::Matrix44 Model::getJointWorldMatrix(std::uint32_t jointHash) {
    Matrix44 world;
    getWorldMatrix(world);
    const Matrix44 local = getJointLocalMatrix(jointHash);
    // The world matrix is both an operand and the destination, so multiplyMatrix has to allow the
    // two to overlap.
    Xellib::multiplyMatrix(world, world, local);
    return world;
}

void Model::getJointMatrix(Matrix44& out, const char* jointName) {
    // The output gets the component's world matrix first, so each early return below leaves a
    // usable matrix: an unknown joint gives the component's own placement.
    getWorldMatrix(out);
    // On the drawing thread the model is the one the sync handed it, not the live one.
    const DrawView view = drawView(useSyncedValues());
    if (view.model == nullptr || jointName == nullptr || *jointName == '\0') {
        return;
    }
    std::int32_t joint = view.model->findJointByName(jointName);
    if (joint < 0) {
        // A joint may be named by its hash written in decimal.
        const char* end = jointName + std::strlen(jointName);
        // A 64-bit number holds the full range of an unsigned 32-bit hash, such as 3000000000. The
        // whole text must be digits apart from a leading minus, so "12a" is not taken as 12. Names
        // are tried first, so a joint actually named "123" wins over hash 123.
        std::int64_t number = 0;
        const auto parsed = std::from_chars(jointName, end, number);
        if (parsed.ec == std::errc() && parsed.ptr == end) {
            joint = view.model->findJointByHash(static_cast<std::uint32_t>(number));
        }
    }
    Xellib::CQmd2Instance* instance = view.instance;
    if (joint < 0 || instance == nullptr) {
        return;
    }
    Matrix44 local;
    instance->getJointMatrix(local, joint);
    Xellib::multiplyMatrix(out, out, local);
}

void Model::setJointRotate(const std::string& jointName, const Vector4& target, float duration,
                           const std::string& curveName) {
    auto it = std::find_if(_jointRotates.begin(), _jointRotates.end(),
                           [&](const JointRotate& rotate) { return rotate.jointName == jointName; });
    // A joint has one record at most. A new one starts from zero rotation; an existing one keeps
    // its current value.
    if (it == _jointRotates.end()) {
        JointRotate& added = _jointRotates.emplace_back();
        added.jointName = jointName;
        added.current = {0.0f, 0.0f, 0.0f, 1.0f};
        it = _jointRotates.end() - 1;
    }
    // Starting from the current value lets a rotation be redirected halfway without a jump.
    it->start = it->current;
    it->target = target;
    it->duration = duration;
    it->elapsed = 0.0f;
    it->returning = 0;
    it->curveName = curveName;
    it->jointIndex = _model != nullptr ? _model->findJointByName(jointName.c_str()) : -1;
}

void Model::resetJointRotate(float duration) {
    for (JointRotate& rotate : _jointRotates) {
        // Each record eases back along the curve it already has. It is not removed at the end, so
        // updateJointRotate goes on writing the zero rotation to its joint.
        rotate.start = rotate.current;
        rotate.target = {0.0f, 0.0f, 0.0f, 1.0f};
        rotate.elapsed = 0.0f;
        rotate.duration = duration;
        rotate.returning = 1;
    }
}

void Model::updateJointRotate(float step) {
    Matrix44* poses = _instance.getLocalPoses();
    const std::int32_t jointCount = _instance.getJointArrayCount();
    for (JointRotate& rotate : _jointRotates) {
        // Elapsed time stops at the duration, so a finished rotation keeps being evaluated at the
        // curve's end and is written to the pose on every update.
        rotate.elapsed = std::min(rotate.elapsed + step, rotate.duration);
        // A zero duration is already at its end.
        const float x = rotate.duration > 0.0f ? rotate.elapsed / rotate.duration : 1.0f;
        const float e = Curve::getInstance()->evaluate(rotate.curveName, x);
        // Blends each angle by e. With start 0, target 2, duration 10 and elapsed 4, x is 0.4; if
        // the curve gives 0.4 there, the angle is 0.8. The w component comes from the start and is
        // not blended.
        rotate.current = {rotate.start.x * (1.0f - e) + rotate.target.x * e,
                          rotate.start.y * (1.0f - e) + rotate.target.y * e,
                          rotate.start.z * (1.0f - e) + rotate.target.z * e, rotate.start.w};
        // The index was found in the model, so it is also checked against the instance's joint
        // arrays, which may be absent or smaller.
        if (poses != nullptr && rotate.jointIndex >= 0 && rotate.jointIndex < jointCount) {
            Xellib::eulerToMatrix(poses[rotate.jointIndex], rotate.current);
        }
    }
}

void Model::addJointLink(Model* source) {
    // A component cannot link to itself. Adding the same source twice makes two links, and
    // removeJointLink drops both.
    if (source == nullptr || source == this) {
        return;
    }
    JointLink& link = _work->jointLinks.emplace_back();
    link.source = makeWeakComponent(source);
    buildJointLink(link, source);
}

void Model::removeJointLink(Model* source) {
    // Only the raw address is compared and never followed, so a link can be removed after its
    // source has gone.
    std::erase_if(_work->jointLinks, [source](const JointLink& link) { return link.source.raw == source; });
    // The palette still holds rows copied from the source. Once the last link is gone update() no
    // longer marks the skin stale, so it has to be done here for those rows to be computed again.
    _instance.markSkinStale();
}

void Model::buildJointLink(JointLink& link, Model* source) {
    link.pairs.clear();
    if (source == nullptr) {
        return;
    }
    // The key is stored before the model checks, so a source without a model is not mapped again
    // on every update, only once its key changes.
    link.sourceKey = source->_currentKey;
    if (source->_model == nullptr || _model == nullptr) {
        return;
    }
    const Xellib::CQmd2::NodeTable joints = source->_model->getNodeTable();
    for (std::int32_t i = 0; i < joints.count; ++i) {
        // Joints are matched by name hash. If source joint 4 has the hash of joint 9 here, the
        // pair is (4, 9); source joints unknown to this model get no pair.
        const std::int32_t found = _model->findJointByHash(jointHashAt(joints, i));
        if (found >= 0) {
            link.pairs.emplace_back(i, found);
        }
    }
}

// Copies finished palette rows, not local poses, so it must run after the last _instance.update().
// The source's palette is taken as it stands: if the source updates later in the frame, its
// previous rows are copied.
void Model::updateJointLink() {
    if (_model == nullptr) {
        return;
    }
    Matrix44* destination = _instance.getSkinPalette();
    const std::int32_t destinationCount = _instance.getJointArrayCount();
    for (JointLink& link : _work->jointLinks) {
        auto* source = dynamic_cast<Model*>(getWeakComponent(link.source));
        if (source == nullptr) {
            continue;
        }
        // The source has switched variants since the pairs were built, so its joint indices may
        // have changed.
        if (source->_currentKey != link.sourceKey) {
            buildJointLink(link, source);
        }
        const Matrix44* from = source->_instance.getSkinPalette();
        const std::int32_t fromCount = source->_instance.getJointArrayCount();
        if (destination == nullptr || from == nullptr) {
            continue;
        }
        for (const auto& [sourceJoint, destinationJoint] : link.pairs) {
            // The pairs come from the models while the palettes belong to the instances, so both
            // indices are checked against the instance counts before the copy.
            if (sourceJoint < fromCount && destinationJoint < destinationCount) {
                destination[destinationJoint] = from[sourceJoint];
            }
        }
    }
}

void Model::addMatrixModifier(std::uint32_t id, MatrixModifier modifier) {
    // Ids need not be unique: modifiers run in the order they were added, and removeMatrixModifier
    // removes every entry with the id.
    _matrixModifiers.emplace_back(id, std::move(modifier));
}

void Model::removeMatrixModifier(std::uint32_t id) {
    std::erase_if(_matrixModifiers, [id](const auto& entry) { return entry.first == id; });
}

// ---- Visibility ------------------------------------------------------------------------------

void Model::ensureNodeFlags() {
    if (_nodeFlags.empty() && _model != nullptr) {
        // Nodes start enabled and visible. The clamp matters because a negative count cast to
        // size_t would ask for an enormous vector.
        _nodeFlags.assign(static_cast<std::size_t>(std::max(_model->getNodeCount(), 0)), {1, 1});
    }
}

void Model::setNodeFlag(std::size_t which, bool on, std::int32_t node) {
    if (_model == nullptr) {
        return;
    }
    ensureNodeFlags();
    const std::uint8_t value = on ? 1 : 0;
    // A negative node addresses every node, and an index past the end of the flags is ignored.
    if (node < 0) {
        for (auto& flags : _nodeFlags) {
            flags[which] = value;
        }
    } else if (static_cast<std::size_t>(node) < _nodeFlags.size()) {
        _nodeFlags[static_cast<std::size_t>(node)][which] = value;
    }
}

void Model::setNodeVisible(bool visible, std::int32_t node) {
    setNodeFlag(1, visible, node);
}

void Model::setNodeEnabled(bool enabled, std::int32_t node) {
    setNodeFlag(0, enabled, node);
}

void Model::setVisibleAnime(const Xellib::Resource::QmvRecord* table) {
    _visible.table = table;
    // Playback starts at the loopStart held at this moment; changing loopStart afterwards does not
    // move the frame.
    _visible.frame = _visible.loopStart;
    _visible.playing = 1;
}

void Model::clearVisibleAnime() {
    _visible = VisibleAnime();
    // Only the visible bytes are set, so nodes switched off through setNodeEnabled stay off.
    setNodeVisible(true, -1);
}

void Model::updateVisibleAnime(float step) {
    if (_visible.playing != 0) {
        // With end 30, frame 29.5, speed 1 and step 1 the frame becomes 30.5. It then goes to
        // loopStart when looping, dropping the extra 0.5, or stays at 30 otherwise.
        _visible.frame = step * _visible.speed + _visible.frame;
        if (_visible.frame > _visible.end) {
            _visible.frame = _visible.loop != 0 ? _visible.loopStart : _visible.end;
        }
    }
    if (_model == nullptr) {
        return;
    }
    const Xellib::Resource::QmvRecord* table = _visible.table;
    const bool hasFrames = table != nullptr && table->recordSize > 0 && table->block != nullptr;
    // A frame past the last column reads the last; a negative or undefined one the first.
    const float last = hasFrames ? static_cast<float>(table->recordSize - 1) : 0.0f;
    const float frame = std::isfinite(_visible.frame) ? std::clamp(_visible.frame, 0.0f, last) : 0.0f;
    // The fraction is cut off, so frame 4.7 reads column 4.
    const auto column = static_cast<std::size_t>(frame);
    for (std::int32_t i = 0; i < _model->getNodeCount(); ++i) {
        std::uint8_t visible = 1;
        // Nodes beyond the table's count, and all nodes when there is no usable table, are shown.
        if (hasFrames && i < table->count) {
            visible = table->record(i)[column];
        }
        setNodeVisible(visible != 0, i);
    }
}

// ---- Frame -----------------------------------------------------------------------------------

void Model::update(float step) {
    ComponentBase::update(step);
    beginProfilerMarker(kPhaseModel);
    // Rotations go into the local poses before _instance.update(), so that they are in place when
    // the instance updates.
    updateJointRotate(step);
    if (!_work->jointLinks.empty()) {
        // The links write palette rows after the skin; a link whose source has gone leaves its rows to it.
        _instance.markSkinStale();
    }
    _instance.update();
    if (_model != nullptr) {
        bool changed = false;
        const std::size_t count = _matrixModifiers.size();
        // The loop stops as soon as the number of modifiers changes, because the indices have then
        // shifted; the remaining ones wait for the next update. It also stops at the first
        // modifier that reports a change, so order decides which one takes effect.
        for (std::size_t i = 0; i < _matrixModifiers.size() && _matrixModifiers.size() == count; ++i) {
            // A copy: the modifier may remove itself.
            const MatrixModifier modifier = _matrixModifiers[i].second;
            if (modifier && modifier(_instance.getLocalPoses(), this, _model)) {
                changed = true;
                break;
            }
        }
        if (changed) {
            // The changed poses need a second update of the instance to reach the palette.
            _instance.update();
        }
    }
    // While playing, the animation rewrites every visible byte on each update, so a setNodeVisible
    // call lasts only when it is stopped.
    if (_visible.playing != 0) {
        updateVisibleAnime(step);
    }
    // Runs last because the instance updates above could overwrite the linked rows.
    updateJointLink();
    endProfilerMarker(kPhaseModel);
}

void Model::sync() {
    // The drawing thread is done with the frame: the changes that waited for it are made now.
    _drawState.instance = nullptr;
    // With _drawState.instance cleared, setUpDrawSide does the work instead of deferring it. It
    // therefore adds nothing to the list while this loop walks it.
    for (const std::uint32_t key : _drawSidePending) {
        if (ModelVariant* variant = findVariant(key)) {
            setUpDrawSide(*variant);
        }
    }
    _drawSidePending.clear();
    CBufferQmd2Instance* drawInstance = _work->drawInstance;
    // A component that is not rendered skips the palette copy, and its buffer keeps the older
    // matrices; the pointers and lists below are handed over all the same.
    if (_model != nullptr && isRendered() && drawInstance != nullptr) {
        const Matrix44* palette = _instance.getSkinPalette();
        if (palette != nullptr && drawInstance->getMatrixBuffer() != nullptr) {
            // Only the model's joints are ever skinned or drawn; the rest of the buffer keeps the
            // identities it was filled with, as does the rest of the palette.
            const auto joints = static_cast<std::size_t>(std::clamp(_model->getJointCount(), 0, kMaxJoints));
            std::memcpy(static_cast<void*>(drawInstance->getMatrixBuffer()), palette,
                        joints * sizeof(Xellib::Matrix44));
        }
        drawInstance->setMatAnimeFrame(_instance.getMatAnimeFrame());
        drawInstance->setObjAnimeFrame(_instance.getObjAnimeFrame());
        // The object animation may be another model's (setObjAnime): the draw side plays the same one.
        drawInstance->objAnimePlayer().anime = _instance.objAnimePlayer().anime;
    }
    // The lists are copied by value, so later edits on the Update thread do not touch the frame
    // being drawn. Models, textures and shaders are still shared by pointer.
    _drawState.model = _model;
    _drawState.instance = drawInstance;
    _drawState.nodeFlags = _nodeFlags;
    _drawState.shaderParams = _work->shaderParams;
    _drawState.nodeShaderParams = _work->nodeShaderParams;
    _drawState.layerShaders = _layerShaders;
    ComponentBase::sync();
}

// The view holds references to the component's lists, so it must not be kept across a sync or an
// edit of the live lists.
Model::DrawView Model::drawView(bool synced) {
    if (synced) {
        return {_drawState.model,        _drawState.instance,         _drawState.nodeFlags,
                _drawState.shaderParams, _drawState.nodeShaderParams, _drawState.layerShaders};
    }
    return {_model, &_instance, _nodeFlags, _work->shaderParams, _work->nodeShaderParams, _layerShaders};
}

bool Model::isVisible(Xellib::Camera* camera, int layer) {
    // Layer 0 skips culling and passes even without a model or camera, which is why draw() checks
    // both itself.
    if (layer == 0) {
        return true;
    }
    Xellib::CQmd2* model = drawView(useSyncedValues()).model;
    if (model == nullptr || camera == nullptr) {
        return false;
    }
    Vector4 minimum;
    Vector4 maximum;
    model->getBoundingBox(minimum, maximum);
    // Turns the corners into a centre and half extents: x from -1 to 3 gives centre 1 and half 2.
    // The centre has w 1 as a point, the extents have w 0.
    const Vector4 centre{(maximum.x + minimum.x) * 0.5f, (maximum.y + minimum.y) * 0.5f,
                         (maximum.z + minimum.z) * 0.5f, 1.0f};
    const Vector4 half{(maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f,
                       (maximum.z - minimum.z) * 0.5f, 0.0f};
    Matrix44 world;
    getWorldMatrix(world);
    // A result of 0 from checkBox counts as visible.
    return camera->checkBox(world, centre, half, camera->getNear(), camera->getFar(), nullptr) == 0;
}

void Model::applyShaderParams(const DrawView& view, std::int32_t node, int layer, bool restore) {
    // A negative node selects the whole-model records. Otherwise the first list stored for that
    // node is used, and a node without one changes nothing.
    const std::vector<ShaderParam>* records = &view.shaderParams;
    if (node >= 0) {
        records = nullptr;
        for (const auto& [index, list] : view.nodeShaderParams) {
            if (index == node) {
                records = &list;
                break;
            }
        }
        if (records == nullptr) {
            return;
        }
    }
    for (const ShaderParam& param : *records) {
        if (param.layer != -1 && param.layer != layer) {
            continue;
        }
        if (!restore) {
            // Only records marked for restoring are put back; the others leave their value in the
            // constant after the draw.
            setConstant(param.kind, param.nameHash, param.value);
        } else if (param.restore != 0) {
            setConstant(param.kind, param.nameHash, param.restoreValue);
        }
    }
}

void Model::setShaderParam(std::int32_t node, int layer) {
    // Works on the live lists, unlike draw(), which can use the synced copies.
    applyShaderParams(drawView(false), node, layer, false);
}

void Model::resetShaderParam(std::int32_t node, int layer) {
    applyShaderParams(drawView(false), node, layer, true);
}

void Model::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    // Synced data is used only when both the caller and useSyncedValues() ask for it; otherwise
    // the live instance is drawn.
    const DrawView view = drawView(useSynced && useSyncedValues());
    if (view.model == nullptr || view.instance == nullptr || camera == nullptr || !isVisible(camera, layer)) {
        return;
    }
    Xellib::CQmd2Instance* instance = view.instance;
    Matrix44 world;
    getWorldMatrix(world);
    instance->setWorldMatrix(world);
    instance->setViewProjection(camera->getViewProjection());
    instance->begin(nullptr);
    if (auto shader = view.layerShaders.find(static_cast<std::uint32_t>(layer));
        shader != view.layerShaders.end()) {
        setOverwriteShader(instance, shader->second);
    }
    // Whole-model constants are set before any node, so a node's own record for the same constant
    // overrides them for that node.
    applyShaderParams(view, -1, layer, false);
    const bool second = _secondPass != 0;
    // Nodes are drawn one by one only when flags or per-node constants exist; otherwise a single
    // call draws them all.
    if (!view.nodeFlags.empty() || !view.nodeShaderParams.empty()) {
        for (std::int32_t i = 0; i < view.model->getNodeCount(); ++i) {
            applyShaderParams(view, i, layer, false);
            const auto index = static_cast<std::size_t>(i);
            // A node without a flag entry is drawn; one with an entry needs both its enabled and
            // its visible byte set.
            if (index >= view.nodeFlags.size() ||
                (view.nodeFlags[index][0] != 0 && view.nodeFlags[index][1] != 0)) {
                instance->drawNode(i);
                if (second) {
                    instance->drawNodeOutline(i);
                }
            }
            // Put back after each node, drawn or not, so that its constants do not carry over to
            // the next node.
            applyShaderParams(view, i, layer, true);
        }
    } else {
        instance->drawNodes();
        if (second) {
            instance->drawNodesOutline();
        }
    }
    // Undoes the whole-model constants and the layer shader before end(), so that the next draw
    // does not inherit them.
    applyShaderParams(view, -1, layer, true);
    resetOverwriteShader(instance);
    instance->end(nullptr);
}

} // namespace XelEngine::Component
