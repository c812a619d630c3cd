#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"
#include "Xellib/Source/Resource/Handle.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Xellib {
class CQmd2;
class Texture;
class OverwriteShader;
namespace Resource {
struct QmvRecord;
}
} // namespace Xellib

namespace XelEngine::Component {

class Model;

// The draw side of a variant: no per-joint arrays of its own, it draws from the palette copy the sync
// phase puts into its matrix buffer.
class CBufferQmd2Instance : public Xellib::CQmd2Instance {
public:
    const Xellib::Matrix44* getDrawPalette() const override { return _matrixBuffer; }
    void setMatrixBuffer(Xellib::Matrix44* buffer, std::uint32_t size) {
        _matrixBuffer = buffer;
        _matrixBufferSize = size;
    }
    Xellib::Matrix44* getMatrixBuffer() const { return _matrixBuffer; }
    std::uint32_t getMatrixBufferSize() const { return _matrixBufferSize; }

private:
    Xellib::Matrix44* _matrixBuffer = nullptr;
    std::uint32_t _matrixBufferSize = 0;
};

// One registered model with its instances; every block lives in engine memory owned by the component.
struct ModelVariant {
    std::uint32_t key = 0;
    Xellib::CQmd2Instance* instance = nullptr;
    void* jointBlock = nullptr;
    Xellib::CQmd2* model = nullptr;
    const Xellib::Texture* textures = nullptr;
    CBufferQmd2Instance* bufferInstance = nullptr;
};

// Copies the joints of another model component's current model onto joints of the same name.
struct JointLink {
    WeakComponentRef source;
    // The source's current key when the pairs were built; -1 before the first mapping.
    std::int32_t sourceKey = -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs; // (source joint, destination joint)
};

// Eases one joint's rotation towards a target (or back to zero) over a duration in frames.
struct JointRotate {
    std::string jointName;
    std::int32_t jointIndex = -1;
    Xellib::Vector4 target{};
    Xellib::Vector4 current{};
    Xellib::Vector4 start{};
    std::string curveName;
    float duration = 0.0f;
    float elapsed = 0.0f;
    std::uint8_t returning = 0;
};

// A shader-constant value set around the draws of one node or of the whole model.
struct ShaderParam {
    enum Kind : std::uint16_t { kMatrix = 0, kFloat4 = 1, kFloat = 2 };
    std::uint32_t nameHash = 0;
    std::int32_t layer = -1; // -1: every layer
    std::uint16_t kind = kFloat;
    std::array<float, 16> value{};
    std::uint8_t restore = 0;
    std::array<float, 16> restoreValue{};
};

struct ModelWork {
    std::vector<JointLink> jointLinks;
    std::vector<ShaderParam> shaderParams;
    std::vector<std::pair<std::int32_t, std::vector<ShaderParam>>> nodeShaderParams;
    CBufferQmd2Instance* drawInstance = nullptr;
};

// The engine component that shows a qmd2 model: variants under unsigned keys of which one is current,
// an active instance the frame works on, joint links and rotations, node visibility, shader-constant
// overrides and per-layer shaders. At most 255 joints per model (the fixed joint blocks).
// Threads: update and the setters on the Update thread in the update phase, sync in the sync phase,
// draw on the main thread, which reads only the draw-side instance and the node flags.
class Model : public ComponentBase {
public:
    // The name findComponents<Model> looks the class up by.
    static constexpr const char* kClassName = "Model";
    static constexpr std::int32_t kMaxJoints = 255;
    static constexpr std::uint32_t kJointBlockBytes = kMaxJoints * Xellib::CQmd2Instance::kJointBytes;
    static constexpr std::uint32_t kMatrixBufferBytes = kMaxJoints * sizeof(Xellib::Matrix44);

    // The visibility animation; users set speed, frame, loop start, end and loop after setVisibleAnime.
    struct VisibleAnime {
        float speed = 0.0f;
        float frame = 0.0f;
        float loopStart = 0.0f;
        float end = 0.0f;
        const Xellib::Resource::QmvRecord* table = nullptr; // {node count, frame count, bytes per node}
        std::uint8_t playing = 0;
        std::uint8_t loop = 0;
    };
    // (local poses of the active instance, component, current model) -> true when poses changed.
    using MatrixModifier = std::function<bool(Xellib::Matrix44*, Model*, Xellib::CQmd2*)>;

    Model();
    ~Model() override;

    void update(float step) override;
    void sync() override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void getJointMatrix(Matrix44& out, const char* jointName) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // A model with more than 255 joints is refused with a log line. Update thread.
    virtual void setModel(Xellib::CQmd2* model, const Xellib::Texture* textures, std::uint32_t key); // 47
    virtual void replaceTexture(const Xellib::Texture* textures, std::uint32_t key);                 // 48
    virtual bool changeModel(std::uint32_t key);                                                     // 49
    virtual void setObjAnime(Xellib::CQmd2* source);                                                 // 50
    virtual void setMatAnime(const void* enable);                                                    // 51
    virtual void setVisibleAnime(const Xellib::Resource::QmvRecord* table);                          // 52
    virtual void updateVisibleAnime(float step);                                                     // 53
    virtual void updateJointRotate(float step);                                                      // 54
    virtual void updateJointLink();                                                                  // 55
    virtual void setShaderParam(std::int32_t node, int layer);                                       // 56
    virtual void resetShaderParam(std::int32_t node, int layer);                                     // 57
    virtual bool isVisible(Xellib::Camera* camera, int layer);                                       // 58

    // Joint matrices: model space from the active instance (the draw-side one, which has no joints,
    // while the getters read the synchronised copy); identity without a model or such a joint.
    Matrix44 getJointLocalMatrix(std::uint32_t jointHash);
    Matrix44 getJointWorldMatrix(std::uint32_t jointHash);

    // Eases the named joint to the target Euler angles over duration frames along the named curve.
    void setJointRotate(const std::string& jointName, const Vector4& target, float duration,
                        const std::string& curveName);
    // Eases every overridden joint back to zero rotation; the records stay.
    void resetJointRotate(float duration);
    const std::vector<JointRotate>& getJointRotates() const { return _jointRotates; }

    // node < 0: every node. Nothing without a current model.
    void setNodeVisible(bool visible, std::int32_t node);
    void setNodeEnabled(bool enabled, std::int32_t node);
    // (enabled, visible) per node; empty until first needed.
    const std::vector<std::array<std::uint8_t, 2>>& getNodeFlags() const { return _nodeFlags; }

    // 239.0 leaves a value unchanged.
    void setMatAnimePlay(float frame, float speed);

    // Stops the visibility animation and shows every node again. Update thread.
    void clearVisibleAnime();
    VisibleAnime& visibleAnime() { return _visible; }
    // Keeps the table's data alive until another handle is given or the component goes.
    void keepVisibleAnimeData(const Xellib::Resource::Handle& handle) { _visibleHandle = handle; }

    // Joint links to other model components; a source that is gone is skipped.
    void addJointLink(Model* source);
    void removeJointLink(Model* source);
    void addMatrixModifier(std::uint32_t id, MatrixModifier modifier);
    void removeMatrixModifier(std::uint32_t id);
    // Null removes the layer's shader.
    void setLayerShader(std::uint32_t layer, const Xellib::OverwriteShader* shader);
    ModelWork& getModelWork() { return *_work; }

    const ModelVariant* getCurrentModel() const;
    const std::vector<ModelVariant>& getVariants() const { return _variants; }
    std::int32_t getCurrentKey() const { return _currentKey; }
    Xellib::CQmd2* getModel() const { return _model; }
    const Xellib::Texture* getTextures() const { return _textures; }
    Xellib::CQmd2Instance& getInstance() { return _instance; }
    Xellib::CQmd2Instance* getDrawInstance();
    bool isSecondPass() const { return _secondPass != 0; }
    // Whether the draws also issue each mesh's second pass. Update thread, or the main thread's draw
    // of this component.
    void setSecondPass(bool on) { _secondPass = on ? 1 : 0; }

    static void setOverwriteShader(Xellib::CQmd2Instance* instance, const Xellib::OverwriteShader* shader);
    static void resetOverwriteShader(Xellib::CQmd2Instance* instance);

protected:
    // More joints than the fixed joint blocks hold: setModel refuses such a model.
    static bool tooManyJoints(const Xellib::CQmd2* model);
    ModelVariant* findVariant(std::uint32_t key);
    void buildJointLink(JointLink& link, Model* source);

private:
    // What a draw reads: the live lists, or their copies made in the sync phase for the drawing thread,
    // so that the Update thread may edit the lists while the frame draws.
    struct DrawState {
        Xellib::CQmd2* model = nullptr;
        CBufferQmd2Instance* instance = nullptr;
        std::vector<std::array<std::uint8_t, 2>> nodeFlags;
        std::vector<ShaderParam> shaderParams;
        std::vector<std::pair<std::int32_t, std::vector<ShaderParam>>> nodeShaderParams;
        std::unordered_map<std::uint32_t, const Xellib::OverwriteShader*> layerShaders;
    };
    struct DrawView {
        Xellib::CQmd2* model;
        Xellib::CQmd2Instance* instance;
        const std::vector<std::array<std::uint8_t, 2>>& nodeFlags;
        const std::vector<ShaderParam>& shaderParams;
        const std::vector<std::pair<std::int32_t, std::vector<ShaderParam>>>& nodeShaderParams;
        const std::unordered_map<std::uint32_t, const Xellib::OverwriteShader*>& layerShaders;
    };
    DrawView drawView(bool synced);
    void freeVariant(ModelVariant& variant);
    // Sets the variant's buffer instance up for its model and textures, at the next sync when the
    // drawing thread may be using it.
    void setUpDrawSide(ModelVariant& variant);
    void clearCurrent();
    static void applyShaderParams(const DrawView& view, std::int32_t node, int layer, bool restore);
    void ensureNodeFlags();
    // which: 0 the enabled byte, 1 the visible byte.
    void setNodeFlag(std::size_t which, bool on, std::int32_t node);

    std::unique_ptr<ModelWork> _work;
    Xellib::CQmd2* _model = nullptr;
    const Xellib::Texture* _textures = nullptr;
    Xellib::CQmd2* _objAnimeSource = nullptr;
    const void* _matAnime = nullptr;
    Xellib::CQmd2Instance _instance;
    VisibleAnime _visible;
    Xellib::Resource::Handle _visibleHandle;
    std::uint8_t _secondPass = 0;
    std::vector<ModelVariant> _variants;
    std::int32_t _currentKey = -1;
    std::vector<JointRotate> _jointRotates;
    std::vector<std::array<std::uint8_t, 2>> _nodeFlags;
    std::vector<std::pair<std::uint32_t, MatrixModifier>> _matrixModifiers;
    std::unordered_map<std::uint32_t, const Xellib::OverwriteShader*> _layerShaders;
    DrawState _drawState;
    // Keys of variants whose buffer instance is set up again at the next sync.
    std::vector<std::uint32_t> _drawSidePending;
};

} // namespace XelEngine::Component
