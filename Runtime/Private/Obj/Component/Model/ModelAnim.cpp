/*
 * Plays one motion, or a weighted mix of several, on a model's joints and hands the root joint's
 * movement to the parent component. A model has to be set before a motion, because setModel stops
 * whatever is playing and rebuilds the record blocks the instance and the cross-fade work in. Each
 * update advances the motion layers, folds them into the first one, lets Model::update work on the
 * resulting poses and then applies the root movement. MotionState is shared by these steps: it
 * holds the layers, the root extractor, the cross-fade and the last root movement. With several
 * layers, frames passed in and out count in the length of the longest motion and are scaled to
 * each layer's own length.
 */
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/ProfilerMarker.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>
#include <new>
#include <tuple>

namespace XelEngine::Component {
namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

constexpr float kBlendTime = 5.0f;
// Layers at or below this weight are neither advanced nor mixed.
constexpr float kActiveWeight = 0.01f;
constexpr Vector4 kRest{0.0f, 0.0f, 0.0f, 1.0f};

// Callers mark a field they don't want to change with kMotionParamUnset; the loop field has its
// own marker and is tested separately.
bool isSet(float value) {
    return value != kMotionParamUnset;
}

// a / b, or 0 when b holds no frames.
float ratio(float a, float b) {
    return b > 0.0f ? a / b : 0.0f;
}

// A null motion counts as 0 frames, which ratio then turns into a scale or speed of 0 instead of a
// division by 0.
float frameCountOf(const Xellib::CQmo* motion) {
    return motion != nullptr ? static_cast<float>(motion->getFrameCount()) : 0.0f;
}

// Needed wherever an extractor has missed a change: motion bound before it was attached, nodes
// remapped, root renamed, or its layer left idle.
void reprime(Xellib::CQmoMovable& movable, Xellib::CQmoInstance& instance) {
    movable.onMotionChanged(instance);
    movable.onFrameSet(instance);
}

// Starts fetching the joint arrays the skinning writes after the motion (palette, world matrices) and
// the pose map it reads, so their cache misses overlap the motion's evaluation instead of following it.
void prefetchSkinArrays(const Xellib::CQmd2Instance& instance, const Xellib::CQmd2* model) {
    if (model == nullptr) {
        return;
    }
    constexpr std::size_t kLine = 64;
    constexpr std::size_t kPrefetchBytes = 4 * kLine;
    // The smaller of the two counts bounds both arrays, and the clamp keeps a negative count from
    // becoming a huge size_t.
    const auto joints = static_cast<std::size_t>(
        std::clamp(std::min(model->getJointCount(), instance.getJointArrayCount()), 0, Model::kMaxJoints));
    const auto* palette = reinterpret_cast<const char*>(instance.getSkinPalette());
    const auto* world = reinterpret_cast<const char*>(instance.getJointWorldMatrices());
    const auto* map = reinterpret_cast<const char*>(instance.getPoseMap());
    if (palette == nullptr || world == nullptr || map == nullptr) {
        return;
    }
    // The first lines of each array only: the hardware streams the rest once they miss, and more
    // requests than the line-fill buffers hold would stall here.
    const std::size_t bytes = std::min<std::size_t>(joints * sizeof(Matrix44), kPrefetchBytes);
    for (std::size_t offset = 0; offset < bytes; offset += kLine) {
        // The second argument tells a write (1) from a read (0): palette and world matrices are
        // about to be written, the pose map is only read.
        __builtin_prefetch(palette + offset, 1);
        __builtin_prefetch(world + offset, 1);
    }
    __builtin_prefetch(map, 0);
}

} // namespace

// One extra layer, carved from the layers' block.
struct ModelAnim::LayerSlice {
    // The instance is constructed on the records of its own slice and writes to its matrices, so a
    // slice must stay where it was built. The layer list holds pointers into it.
    Xellib::CQmoInstance instance;
    Xellib::CQmoMovable movable;
    Xellib::MotionNodeRecord records[kMaxNodes];
    Matrix44 matrices[kMaxNodes];
};

ModelAnim::ModelAnim() : _state(std::make_unique<MotionState>()) {
    _instance.reset();
    _state->interpolateMode = 0;
    _state->interpolate = 1;
    _instance.setInterpolate(true);
    _state->reset();
    _state->movable.reset();
}

// clearLayers comes first because it may attach the extractor again. Fusion and extractor both
// belong to _state, so the instance lets go of them before its own release.
ModelAnim::~ModelAnim() {
    clearLayers();
    _instance.setFusion(nullptr);
    _instance.setMovable(nullptr);
    // The record blocks belong to the component's engine memory and go with it.
    _instance.release();
}

void ModelAnim::registerClassNames() {
    Model::registerClassNames();
    registerClassName("ModelAnim");
}

void ModelAnim::setModel(Xellib::CQmd2* model, const Xellib::Texture* textures, std::uint32_t key) {
    Model::setModel(model, textures, key);
    if (tooManyJoints(model)) {
        // Refused and logged: the current model and its motion stay as they were.
        return;
    }
    stopMotion();
    MotionState& state = *_state;
    // A block construct took for itself goes back before the instance is set up on a new one.
    _instance.release();
    _instance.reset();
    // Both users of the record blocks are released before the blocks are freed, so neither is left
    // holding records in freed memory.
    state.release();
    freeOwned(state.instanceBlock);
    freeOwned(state.fusionBlock);
    state.instanceBlock = allocOwned(sizeof(Xellib::MotionNodeRecord) * kMaxNodes, 16);
    state.fusionBlock = allocOwned(sizeof(Xellib::FusionRecord) * kMaxNodes, 16);
    // Without engine memory both take their records from the memory registry.
    _instance.construct(kMaxNodes, state.instanceBlock);
    state.construct(kMaxNodes, state.fusionBlock);
    // Extractor and interpolation are given to the instance again after its reset; the
    // interpolation flag in _state outlives the model and decides the setting.
    _instance.setMovable(&state.movable);
    _instance.setInterpolate(state.interpolate != 0);
    resolveRootJoint();
    findCentreJoint();
}

// Swaps the model while the motion goes on. Whether the motion had ended is read before the swap,
// since update doesn't advance an ended motion and the last frame has to be set again here for the
// new joints.
bool ModelAnim::changeModel(std::uint32_t key) {
    const bool ended = isMotionEnd();
    const bool changed = Model::changeModel(key);
    resolveRootJoint();
    // setModel also comes here before its records exist; it stops the motion itself.
    if (_motion == nullptr || !changed || !_instance.hasMotion()) {
        return changed;
    }
    // The output poses now belong to the new model. Only the first layer writes there; the extra
    // layers keep their own matrices and just need their nodes mapped again.
    _instance.setMatrices(activePoses());
    _instance.mapNodes(getModel());
    // Extra layers write model-ordered poses too, so they follow the new joints as well.
    for (std::size_t i = 1; i < _state->layers.size(); ++i) {
        _state->layers[i].instance->mapNodes(getModel());
    }
    reprimeExtractors();
    if (ended) {
        if (layered()) {
            // Example: with a reference length of 60, last is 59, and a layer of 30 frames is set
            // to 59 * 30 / 60 = 29.5.
            const float last = _state->referenceLength - 1.0f;
            for (std::size_t i = 0; i < _state->layers.size(); ++i) {
                _state->layers[i].instance->setFrame(
                    last * ratio(frameCountOf(_layerMotions[i]), _state->referenceLength));
            }
        } else {
            _instance.setFrame(frameCountOf(_motion) - 1.0f);
        }
    }
    return changed;
}

// Combines joint rotations with the motion. The motion's poses are copied before
// Model::updateJointRotate runs and multiplied back onto what it leaves, so a joint that the
// motion drives shows both.
void ModelAnim::updateJointRotate(float step) {
    Matrix44* poses = activePoses();
    const std::int32_t count = getInstance().getJointArrayCount();
    _drivenPoses.clear();
    if (_motion != nullptr && _instance.hasMotion() && poses != nullptr) {
        for (const JointRotate& rotate : getJointRotates()) {
            const std::int32_t node = _motion->findNodeByHash(Xellib::hashName(rotate.jointName));
            // A joint qualifies only if its index lies inside the joint array and the motion has a
            // node of that name with keys. Other joints keep what the base class gives them.
            if (rotate.jointIndex >= 0 && rotate.jointIndex < count && node >= 0 &&
                _motion->getNodeKeyCount(node) > 0) {
                _drivenPoses.emplace_back(rotate.jointIndex, poses[rotate.jointIndex]);
            }
        }
    }
    Model::updateJointRotate(step);
    for (const auto& [joint, motionPose] : _drivenPoses) {
        Xellib::multiplyMatrix(poses[joint], poses[joint], motionPose);
    }
}

// Builds a box that follows the animation: its centre is the current position of the joint
// findCentreJoint chose, its size comes from the model's bounding box. Without a motion or a model
// only the flags are filled.
ModelAnim::VisibleBox ModelAnim::liveBox() {
    VisibleBox box;
    box.playing = _motion != nullptr;
    const Xellib::CQmd2* model = getModel();
    box.hasModel = model != nullptr;
    if (!box.playing || model == nullptr) {
        return box;
    }
    Matrix44 joint;
    getInstance().getJointMatrix(joint, _state->centreJoint);
    // The translation sits in the last column of the joint matrix.
    box.centre = {joint.m[0][3], joint.m[1][3], joint.m[2][3], 1.0f};
    Vector4 minimum;
    Vector4 maximum;
    model->getBoundingBox(minimum, maximum);
    // The whole size each way: the animated pose may reach well beyond the bind pose's box.
    box.extent = {maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z, 0.0f};
    return box;
}

// Captures the box at the sync point, so isVisible can test it while synced values are in use and
// not depend on joints an update is changing.
void ModelAnim::sync() {
    _drawBox = liveBox();
    Model::sync();
}

// Without a motion the base class decides. Otherwise layer 0 passes untested, a missing model or
// camera hides the component, and a checkBox result of 0 counts as visible.
bool ModelAnim::isVisible(Xellib::Camera* camera, int layer) {
    const VisibleBox box = useSyncedValues() ? _drawBox : liveBox();
    if (!box.playing) {
        return Model::isVisible(camera, layer);
    }
    if (layer == 0) {
        return true;
    }
    if (!box.hasModel || camera == nullptr) {
        return false;
    }
    Matrix44 world;
    getWorldMatrix(world);
    return camera->checkBox(world, box.centre, box.extent, camera->getNear(), camera->getFar(), nullptr) == 0;
}

void ModelAnim::bindToModel(Xellib::CQmoInstance& instance) {
    instance.setMatrices(activePoses());
    instance.mapNodes(getModel());
    instance.setMotionOrder(false);
}

// Fusion and extractor are attached again before the motion changes, because a layered motion or a
// fusion length of 0 leaves fusion detached. Without a model the motion is only remembered.
void ModelAnim::setMotion(Xellib::CQmo* motion) {
    _motion = motion;
    clearLayers();
    if (getModel() == nullptr) {
        return;
    }
    _instance.setFusion(_state.get());
    _instance.setMovable(&_state->movable);
    _instance.changeMotion(motion, kBlendTime, 0);
    bindToModel(_instance);
    setMotionParam(MotionParam());
}

// An empty list stops the motion and a single entry takes the plain path, so layers exist only for
// two or more motions. They start with equal weights, such as 1/3 each for three.
void ModelAnim::setMotions(const std::vector<Xellib::CQmo*>& motions) {
    if (motions.empty()) {
        stopMotion();
        return;
    }
    if (motions.size() == 1) {
        setMotion(motions.front());
        return;
    }
    clearLayers();
    const std::size_t n = motions.size();
    _motion = motions.front();
    _layerMotions = motions;
    _layerWeights.assign(n, 1.0f / static_cast<float>(n));
    if (getModel() == nullptr) {
        // Nothing is bound without a model; a later setModel stops the motion.
        return;
    }
    MotionState& state = *_state;
    // The weight is filled in already here: a share above kActiveWeight makes updateLayerWeights
    // treat the layer as active, so it isn't primed a second time after the loop below.
    state.layers.assign(n, MotionLayer{nullptr, nullptr, 1.0f / static_cast<float>(n), 0.0f, 0.0f});
    // The first layer uses _instance and the extractor in _state, so three motions need two slices
    // and layer i lives in slice i - 1.
    const std::size_t bytes = sizeof(LayerSlice) * (n - 1);
    state.layerBlock = allocOwned(bytes, 32);
    if (state.layerBlock == nullptr) {
        // Without engine memory the slices come from the heap.
        state.layerBlock = ::operator new (bytes, std::align_val_t{32});
        _layerBlockOnHeap = true;
    }

    state.layers[0].instance = &_instance;
    state.layers[0].movable = &state.movable;
    // Fusion is attached for the motion change only and taken off again at the end; advanceMotion
    // calls the cross-fade itself, after the layers are mixed.
    _instance.setFusion(&state);
    _instance.changeMotion(motions[0], kBlendTime, 0);
    bindToModel(_instance);
    _instance.setMovable(&state.movable);

    auto* slices = static_cast<LayerSlice*>(state.layerBlock);
    for (std::size_t i = 1; i < n; ++i) {
        LayerSlice* slice = new (&slices[i - 1]) LayerSlice();
        slice->instance.construct(kMaxNodes, slice->records);
        std::fill(std::begin(slice->matrices), std::end(slice->matrices), Matrix44::identity());
        slice->movable.reset();
        slice->movable.setRootName(state.rootName);
        slice->instance.bindMotion(motions[i]);
        bindToModel(slice->instance);
        // Replaces the model's pose array that bindToModel has just set. If the extra layers wrote
        // there too, they would overwrite the first layer before the mix.
        slice->instance.setMatrices(slice->matrices);
        slice->instance.setMovable(&slice->movable);
        // Primed here: bound before its extractor was attached, it would not find its root otherwise.
        reprime(slice->movable, slice->instance);
        slice->instance.setInterpolate(state.interpolate != 0);
        state.layers[i].instance = &slice->instance;
        state.layers[i].movable = &slice->movable;
    }
    // Has to run before setMotionParam, which scales by the reference length and speed factors
    // worked out here.
    updateLayerWeights();
    setMotionParam(MotionParam());
    // The layered mix runs the cross-fade itself.
    _instance.setFusion(nullptr);
    resolveRootJoint();
}

// Weights are relative, not shares: updateLayerWeights divides them by their sum. If a motion is
// listed twice, only its first entry changes. Returns false if nothing is layered or the motion
// isn't among the layers.
bool ModelAnim::setMotionWeight(float weight, Xellib::CQmo* motion) {
    if (!layered()) {
        return false;
    }
    const auto found = std::find(_layerMotions.begin(), _layerMotions.end(), motion);
    if (found == _layerMotions.end()) {
        return false;
    }
    _layerWeights[static_cast<std::size_t>(found - _layerMotions.begin())] = weight;
    updateLayerWeights();
    return true;
}

void ModelAnim::setMotionWeights(const std::vector<float>& weights) {
    // A short list leaves the remaining weights as they are, and surplus entries are ignored.
    std::copy_n(weights.begin(), std::min(weights.size(), _layerWeights.size()), _layerWeights.begin());
    updateLayerWeights();
}

// Turns the raw weights into shares, blend factors and speeds, then puts all layers at the same
// phase. Example: motions of 60 and 30 frames with equal weights give a longest of 60 and a
// weighted length of 45. Their speed factors are 60 / 45 and 30 / 45, so at speed 1 both take 45
// frames of time to play through.
void ModelAnim::updateLayerWeights() {
    MotionState& state = *_state;
    std::vector<MotionLayer>& layers = state.layers;
    if (layers.empty()) {
        return;
    }
    float sum = 0.0f;
    for (float weight : _layerWeights) {
        sum += weight;
    }
    // All weights 0 would divide by 0: the layers keep their mix.
    if (!(sum > 0.0f)) {
        return;
    }
    std::vector<bool> wasActive(layers.size());
    float total = 0.0f;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Read before the new weight overwrites the old one; it tells which layers were idle until
        // now.
        wasActive[i] = layers[i].weight > kActiveWeight;
        const float weight = _layerWeights[i] / sum;
        total += weight;
        layers[i].weight = weight;
        // The layers are mixed one after another, so each factor is the layer's share of the total
        // so far. Example: weights 1, 1, 2 become 0.25, 0.25, 0.5 with factors 1, 0.5, 0.5. Mixing
        // in the second gives 0.5 and 0.5, mixing in the third gives 0.25, 0.25 and 0.5. The test
        // avoids 0 / 0 while the total is still 0.
        layers[i].blendFactor = weight > 0.0f ? weight / total : 0.0f;
    }
    float longest = 0.0f;
    float weighted = 0.0f;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        longest = std::max(longest, frameCountOf(_layerMotions[i]));
        weighted += frameCountOf(_layerMotions[i]) * layers[i].weight;
    }
    // The frame in reference frames, taken before the length it is counted in changes.
    const float frame = getFrame();
    state.referenceLength = longest;
    const MotionParam& stored = state.stored;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        MotionLayer& layer = layers[i];
        Xellib::CQmoInstance& instance = *layer.instance;
        const float frames = frameCountOf(_layerMotions[i]);
        const float scale = ratio(frames, longest);
        layer.speedFactor = ratio(frames, weighted);
        // The stored parameters are in reference frames and at the caller's speed, so they can be
        // scaled afresh for each layer whenever the weights change.
        if (isSet(stored.startFrame)) {
            instance.setLoopStart(scale * stored.startFrame);
        }
        if (isSet(stored.endFrame)) {
            instance.setEndFrame(scale * stored.endFrame);
        }
        if (isSet(stored.playSpeed)) {
            instance.setSpeed(layer.speedFactor * stored.playSpeed);
        }
        if (stored.loop != kMotionParamUnsetLoop) {
            instance.setLoop(stored.loop > 0);
        }
        // Keeping the layers in phase is no movement of the root.
        instance.setMovable(nullptr);
        // Example: reference frame 20 with a longest motion of 60 becomes frame 10 in a layer of
        // 30 frames.
        instance.setFrame(frame * scale);
        instance.setMovable(layer.movable);
        // An idle layer wasn't advanced and its frame was just set without the extractor, so the
        // extractor must be primed before its movement is mixed in.
        if (!wasActive[i]) {
            reprime(*layer.movable, instance);
        }
    }
}

void ModelAnim::clearLayers() {
    MotionState& state = *_state;
    if (state.layerBlock != nullptr) {
        auto* slices = static_cast<LayerSlice*>(state.layerBlock);
        // The slices were built in place, so their destructors are called by hand. This needs the
        // layer count, which is why the list is cleared only afterwards.
        for (std::size_t i = 1; i < state.layers.size(); ++i) {
            slices[i - 1].~LayerSlice();
        }
        // The block must go back to where it came from: the heap with the same alignment, or the
        // component's engine memory.
        if (_layerBlockOnHeap) {
            ::operator delete (state.layerBlock, std::align_val_t{32});
        } else {
            freeOwned(state.layerBlock);
        }
        state.layerBlock = nullptr;
        _layerBlockOnHeap = false;
    }
    state.layers.clear();
    state.referenceLength = 0.0f;
    _layerMotions.clear();
    _layerWeights.clear();
    // Leaves the first layer's extractor attached for the next motion.
    if (_instance.getMovable() == nullptr) {
        _instance.setMovable(&state.movable);
    }
}

void ModelAnim::stopMotion() {
    MotionState& state = *_state;
    _motion = nullptr;
    _instance.clearMotion();
    if (_instance.hasMotion()) {
        // Without output poses clearMotion keeps the motion; nothing plays it any more either way.
        _instance.bindMotion(nullptr);
    }
    clearLayers();
    state.lastTranslation = kRest;
    state.lastRotation = kRest;
    // The root name is given to the extractor again after its reset, so a root chosen by
    // setRootNode holds for later motions too.
    state.movable.reset();
    state.movable.setRootName(state.rootName);
}

// Fields left unset change nothing. With layers, frames are scaled to each layer's length and
// speed by its speed factor: start frame 30 of a 60 frame reference becomes 15 in a layer of 30
// frames. Without a motion the call is ignored.
void ModelAnim::setMotionParam(const MotionParam& param) {
    if (_motion == nullptr) {
        return;
    }
    MotionState& state = *_state;
    if (!layered()) {
        if (isSet(param.startFrame)) {
            _instance.setLoopStart(param.startFrame);
        }
        if (isSet(param.endFrame)) {
            _instance.setEndFrame(param.endFrame);
        }
        if (isSet(param.playSpeed)) {
            _instance.setSpeed(param.playSpeed);
        }
        if (param.loop != kMotionParamUnsetLoop) {
            _instance.setLoop(param.loop > 0);
        }
        if (isSet(param.currentFrame)) {
            _instance.setFrame(param.currentFrame);
            // Tells applyRootMotion that the next measured movement would be a jump in time, not
            // motion of the root.
            state.frameJumped = 1.0f;
        }
    } else {
        for (std::size_t i = 0; i < state.layers.size(); ++i) {
            Xellib::CQmoInstance& instance = *state.layers[i].instance;
            const float scale = ratio(frameCountOf(_layerMotions[i]), state.referenceLength);
            if (isSet(param.startFrame)) {
                instance.setLoopStart(scale * param.startFrame);
            }
            if (isSet(param.endFrame)) {
                instance.setEndFrame(scale * param.endFrame);
            }
            if (isSet(param.playSpeed)) {
                instance.setSpeed(state.layers[i].speedFactor * param.playSpeed);
            }
            if (param.loop != kMotionParamUnsetLoop) {
                instance.setLoop(param.loop > 0);
            }
            if (isSet(param.currentFrame)) {
                instance.setFrame(scale * param.currentFrame);
            }
        }
        // Keeps the caller's own values: updateLayerWeights needs them to scale again, and
        // getPlayState reports the stored speed because a layer's speed includes its factor.
        for (auto [from, to] : {std::pair{param.currentFrame, &state.stored.currentFrame},
                                std::pair{param.playSpeed, &state.stored.playSpeed},
                                std::pair{param.startFrame, &state.stored.startFrame},
                                std::pair{param.endFrame, &state.stored.endFrame},
                                std::pair{param.fusionFrame, &state.stored.fusionFrame}}) {
            if (isSet(from)) {
                *to = from;
            }
        }
        if (param.loop != kMotionParamUnsetLoop) {
            state.stored.loop = param.loop;
        }
        if (isSet(param.currentFrame)) {
            state.frameJumped = 1.0f;
        }
    }
    if (!isSet(param.fusionFrame)) {
        return;
    }
    state.setDuration(param.fusionFrame);
    // A length of 0 or less, or a NaN, switches the cross-fade off.
    if (!(param.fusionFrame > 0.0f)) {
        _instance.setFusion(nullptr);
        return;
    }
    if (!layered()) {
        _instance.setFusion(&state);
    }
    // The root node stays out of the cross-fade, as do the nodes named in extraExclusions. They
    // are looked up by name in the first motion.
    state.setNodeExcluded(_motion->findNodeByHash(Xellib::hashName(state.rootName)), true);
    for (const std::string& name : state.extraExclusions) {
        state.setNodeExcluded(_motion->findNodeByHash(Xellib::hashName(name)), true);
    }
}

void ModelAnim::advanceMotion(float step) {
    if (!layered()) {
        _instance.update(step);
        return;
    }
    std::vector<MotionLayer>& layers = _state->layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The first layer advances whatever its weight, because the mix is written into it and the
        // current frame and end are read from it. At weight 0 the first active layer after it has
        // blend factor 1 and takes over the pose.
        if (i == 0 || layers[i].weight > kActiveWeight) {
            layers[i].instance->update(step);
        }
    }
    Xellib::CQmoInstance& first = *layers[0].instance;
    for (std::size_t i = 1; i < layers.size(); ++i) {
        if (layers[i].weight > kActiveWeight) {
            // Layers must be mixed in list order, since each blend factor counts on the layers
            // before it.
            Xellib::blendInstances(first, first, *layers[i].instance, layers[i].blendFactor);
        }
    }
    _state->update(first, step);
}

// Converts the first layer's own frames to reference frames. Example: a first motion of 30 frames
// with a reference length of 60 gives 2, so its frame 10 reads as 20.
float ModelAnim::layerScale() const {
    if (!layered()) {
        return 1.0f;
    }
    return ratio(_state->referenceLength, frameCountOf(_layerMotions.front()));
}

MotionParam ModelAnim::getPlayState() const {
    MotionParam state;
    if (_motion == nullptr) {
        return state;
    }
    const float scale = layerScale();
    state.currentFrame = _instance.getFrame() * scale;
    state.startFrame = _instance.getLoopStart() * scale;
    state.endFrame = _instance.getEndFrame() * scale;
    state.playSpeed = layered() ? _state->stored.playSpeed : _instance.getSpeed();
    state.loop = _instance.isLoop() ? 1 : 0;
    return state;
}

float ModelAnim::getFrame() const {
    return _instance.getFrame() * layerScale();
}

// Returns the motion's length in frames, not the end limit that getPlayState reports.
float ModelAnim::getEndFrame() const {
    if (_motion == nullptr) {
        return 0.0f;
    }
    return layered() ? _state->referenceLength : frameCountOf(_motion);
}

// No motion counts as ended and a looping one never ends. Both sides of the comparison carry the
// same scale, so the exact test holds when the instance's frame equals its end frame.
bool ModelAnim::isMotionEnd() const {
    if (_motion == nullptr) {
        return true;
    }
    // The end the instance plays to, which a parameter record may have put before the last frame.
    return !_instance.isLoop() && getFrame() == _instance.getEndFrame() * layerScale();
}

// Mode 0 switches interpolation on and other modes switch it off; in mode 2, update then chooses
// anew from the playing speed.
void ModelAnim::setInterpolateMode(std::int32_t mode) {
    _state->interpolateMode = mode;
    setInterpolateSwitch(mode == 0);
}

// Keeps the flag, the first instance and the extra layers in agreement; update compares against
// the flag alone.
void ModelAnim::setInterpolateSwitch(bool on) {
    _state->interpolate = on ? 1 : 0;
    _instance.setInterpolate(on);
    for (std::size_t i = 1; i < _state->layers.size(); ++i) {
        _state->layers[i].instance->setInterpolate(on);
    }
}

void ModelAnim::resolveRootJoint() {
    const Xellib::CQmd2* model = getModel();
    _state->rootIndex = model != nullptr ? model->findJointByHash(Xellib::hashName(_state->rootName)) : -1;
}

void ModelAnim::reprimeExtractors() {
    reprime(_state->movable, _instance);
    for (std::size_t i = 1; i < _state->layers.size(); ++i) {
        reprime(*_state->layers[i].movable, *_state->layers[i].instance);
    }
}

// The last movement is cleared because it was measured for the former root. A playing motion also
// has its extractors primed again so that they find the new one.
void ModelAnim::setRootNode(const std::string& name) {
    MotionState& state = *_state;
    state.rootName = name;
    state.movable.setRootName(name);
    for (std::size_t i = 1; i < state.layers.size(); ++i) {
        state.layers[i].movable->setRootName(name);
    }
    state.lastTranslation = kRest;
    state.lastRotation = kRest;
    resolveRootJoint();
    if (state.rootIndex >= 0) {
        // The parent carries the root's movement; the pose must not carry it twice.
        const std::uint32_t hash = Xellib::hashName(name);
        getInstance().unbindJoints(&hash, 1);
    }
    if (_motion != nullptr) {
        reprimeExtractors();
    }
}

// While synced, material and object animations have speed 0 and don't run by themselves; update
// writes the motion's frame into them after each step. Switching off lets them run at speed 1
// again.
void ModelAnim::setSubAnimeSync(bool on) {
    _state->subAnimeSync = on ? 1 : 0;
    Xellib::CQmd2Instance* instance = &getInstance();
    if (on) {
        if (_motion != nullptr) {
            instance->setMatAnimeFrame(getFrame());
            instance->setObjAnimeFrame(getFrame());
        }
        instance->setMatAnimeSpeed(0.0f);
        instance->setObjAnimeSpeed(0.0f);
    } else {
        instance->setMatAnimeSpeed(1.0f);
        instance->setObjAnimeSpeed(1.0f);
    }
}

// Looks a name up from either side of a pair and returns the other side, or an empty string. The
// hash list turns unknown names away before any strings are compared.
std::string ModelAnim::getPairName(std::string_view name) const {
    const std::vector<std::uint32_t>& hashes = _state->nameHashes[0];
    if (std::find(hashes.begin(), hashes.end(), Xellib::hashName(name)) == hashes.end()) {
        return {};
    }
    for (const auto& [a, b] : _state->namePairs[0]) {
        if (a == name) {
            return b;
        }
        if (b == name) {
            return a;
        }
    }
    return {};
}

void ModelAnim::findCentreJoint() {
    const Xellib::CQmd2* model = getModel();
    if (model == nullptr) {
        return;
    }
    Vector4 minimum;
    Vector4 maximum;
    model->getBoundingBox(minimum, maximum);
    const float centre[3] = {(minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
                             (minimum.z + maximum.z) * 0.5f};
    // The search starts from the squared distance between the origin and the box centre, so a
    // joint must lie nearer than the origin to be chosen. Example: for centre (0, 1, 0) the limit
    // is 1; a joint at (0, 0.8, 0) scores 0.04 and wins. If none is nearer, centreJoint keeps its
    // value.
    float best = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2];
    const Xellib::CQmd2::NodeTable joints = model->getNodeTable();
    for (std::int32_t j = 0; j < joints.count; ++j) {
        // Record: name hash, then the bind translation.
        const std::uint8_t* record = joints.entries + std::size_t(j) * 24;
        float distance = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float d = Xellib::loadF32(record + 4 + 4 * i) - centre[i];
            distance += d * d;
        }
        if (distance < best) {
            best = distance;
            _state->centreJoint = j;
        }
    }
}

// Returns the rotation first and the translation second, the order applyRootMotion unpacks. Layers
// are mixed with the same threshold and blend factors as in advanceMotion, so the root's movement
// matches the mixed pose.
std::pair<Vector4, Vector4> ModelAnim::rootDeltas() const {
    // Translation in the root's own frame: undone by the root's rotation at the frame just measured.
    auto measured = [](const Xellib::CQmoMovable& movable) {
        Vector4 translation = movable.getDeltaTranslation();
        translation.w = 1.0f;
        Matrix44 rotation;
        Xellib::eulerToMatrix(rotation, movable.getPreviousRotation());
        Xellib::invertMatrix(rotation, rotation);
        Vector4 local;
        Xellib::transformVector4(local, rotation, translation);
        return std::pair{movable.getDeltaRotation(), local};
    };
    auto [rotation, translation] = measured(_state->movable);
    const std::vector<MotionLayer>& layers = _state->layers;
    for (std::size_t i = 1; i < layers.size(); ++i) {
        if (!(layers[i].weight > kActiveWeight)) {
            continue;
        }
        const auto [r, t] = measured(*layers[i].movable);
        const float f = layers[i].blendFactor;
        rotation = {rotation.x * (1.0f - f) + r.x * f, rotation.y * (1.0f - f) + r.y * f,
                    rotation.z * (1.0f - f) + r.z * f, rotation.w};
        translation = {translation.x * (1.0f - f) + t.x * f, translation.y * (1.0f - f) + t.y * f,
                       translation.z * (1.0f - f) + t.z * f, translation.w};
    }
    return {rotation, translation};
}

void ModelAnim::applyRootMotion() {
    MotionState& state = *_state;
    ComponentBase* parent = getParent();
    if (parent == nullptr) {
        // Nothing to turn or move.
        state.frameJumped = 0.0f;
        return;
    }
    if (state.frameJumped == 0.0f) {
        // Stored in _state and not kept local, so that the values are at hand if the next step
        // follows a jump.
        std::tie(state.lastRotation, state.lastTranslation) = rootDeltas();
    }
    // After a jump the previous frame's movement stands in for the jump.
    const Vector4 rotation = state.lastRotation;
    const Vector4 local = parent->getLocalRotation();
    parent->setLocalRotation({local.x + rotation.x, local.y + rotation.y, local.z + rotation.z, local.w});

    Vector4 move = state.lastTranslation;
    if (move.x * move.x + move.y * move.y + move.z * move.z > 0.0f) {
        Vector4 scale;
        parent->getWorldScale(scale);
        move = {move.x * scale.x, move.y * scale.y, move.z * scale.z, 1.0f};
        // Runs after the parent has been turned and before the axes are read, so that the move
        // follows this step's rotation.
        updateWorldMatrix(true);
        const Vector4* axes = impl().worldAxes; // +Z, +Y, -X
        // The third axis points along -X, hence the minus signs. Example: with unrotated axes a
        // move of (1, 2, 3) gives 3 along +Z, 2 along +Y and -1 times -X, which is 1 along +X.
        parent->addMove({move.z * axes[0].x + move.y * axes[1].x - move.x * axes[2].x,
                         move.z * axes[0].y + move.y * axes[1].y - move.x * axes[2].y,
                         move.z * axes[0].z + move.y * axes[1].z - move.x * axes[2].z, 1.0f},
                        false);
    }
    state.frameJumped = 0.0f;
}

void ModelAnim::update(float step) {
    // Read before the motion advances, so the step that reaches the end still applies its root
    // movement.
    const bool ended = isMotionEnd();
    if (!ended) {
        if (_state->interpolateMode == 2) {
            // Interpolation is on only while a step covers less than one frame: speed 0.5 with
            // step 1 switches it on, speed 1 with step 1 switches it off.
            const bool on = getPlayState().playSpeed * step < 1.0f;
            if (on != (_state->interpolate != 0)) {
                setInterpolateSwitch(on);
            }
        }
        prefetchSkinArrays(getInstance(), getModel());
        beginProfilerMarker(kPhaseMotion);
        advanceMotion(step);
        endProfilerMarker(kPhaseMotion);
    }
    // Comes after the motion has written its poses, because the base class carries on from them.
    Model::update(step);
    if (!ended && _motion != nullptr && _instance.hasMotion() && _state->rootIndex >= 0) {
        applyRootMotion();
    }
    // Runs for an ended motion too. Without a motion, getPlayState returns a default record, so
    // the frame is tested before use.
    if (_state->subAnimeSync != 0) {
        const float frame = getPlayState().currentFrame;
        if (isSet(frame)) {
            getInstance().setMatAnimeFrame(frame);
            getInstance().setObjAnimeFrame(frame);
        }
    }
}

} // namespace XelEngine::Component
