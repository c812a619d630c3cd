#pragma once

#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Ui/UiFontInfo.h"
#include "Ui/UiResources.h"
#include "Xellib/Source/Graphic/RestructTexture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CFileCatalog;
class CGameCom;

namespace Xellib {
class CQmd2;
class CQmo;
class Texture;
} // namespace Xellib

// The owner pair of an element: the variable store it reads and writes by name and the file catalogue
// its resources were found through.
struct UI_OWNER {
    CGameCom* variables = nullptr;
    CFileCatalog* catalog = nullptr;
};

// The record an element is set up from; a screen controller builds one per scene-script record.
struct UI_SETUP {
    Xellib::CQmd2* model = nullptr;
    const Xellib::Texture* textures = nullptr; // may be none
    Xellib::CQmo* motion = nullptr;            // may be none
    Xellib::CQmo* spare = nullptr;             // when set, the motion source that replaces the motion
    UiResource textDescription;                // the element's json entry; may be empty
    std::uint32_t textPackHash = 0;            // 0 without a text description
    const char* screenName = nullptr;          // the scene script's name; none for an element of no screen
    const std::uint8_t* sceneRecord = nullptr; // the 136-byte scene record (element name first)
    std::int32_t index = 0;
    std::int32_t drawLayer = 3;
};

// Per-joint draw parameters: a UV offset and colour multipliers (red, green, blue, alpha).
struct UI_JOINT_PARAM {
    Xellib::Vector4 UvOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Vector4 Color{1.0f, 1.0f, 1.0f, 1.0f};
};

class CUiBase;

// One hook slot: a callable taking the element and the element bound with it.
struct UiHook {
    std::function<void(CUiBase& element, CUiBase* bound)> call;
    CUiBase* bound = nullptr;

    void operator()(CUiBase& element) const {
        if (call) {
            call(element, bound);
        }
    }
};

// An animation as the element plays it: its name hash, frames and loop.
struct UiAnimation {
    std::uint32_t nameHash = 0;
    float start = 0.0f;
    float end = 0.0f;
    bool loop = false;
};

// A UI element: an animated 2D model component, drawn joint by joint with per-joint UV offsets and
// colours, playing named animations, with up to 32 text slots. Always created as a CScriptUi (or
// deeper), whose animation table it plays from.
// Threads: set-up, playing, joints and update on the Update thread; sync and hook slots 2 to 5 in the
// sync phase; draw on the drawing thread, which reads only the shadow SyncParam and the synchronised
// model instance.
class CUiBase : public XelEngine::Component::ModelAnim, public CUiFontInfo::Owner {
public:
    static constexpr std::int32_t kDefaultPriority = 600;
    static constexpr std::int32_t kUiLayer = 3;
    static constexpr std::int32_t kTopLayer = 12;
    static constexpr std::int32_t kWorldLayer = 1;
    static constexpr std::int32_t kHookCount = 6;
    static constexpr float kUnset = 239.0f;
    static constexpr std::uint8_t kUnsetLoop = 239;

    // The element's work block.
    struct UI_WRK {
        // What the drawing side reads, copied into its shadow once a frame.
        struct SyncParam : XelEngine::syncVariableBase<SyncParam>,
                           XelEngine::Private::_syncVariable<SyncParam> {
            std::vector<UI_JOINT_PARAM> joints;
            // The joints' visibility bytes, in joint order.
            std::vector<std::uint8_t> jointVisible;
            std::uint8_t drawModel = 1;
            std::uint8_t drawTexts = 1;
            std::uint32_t currentAnim = 0;
            std::uint8_t visible = 0;

            // Same-sized lists are copied in place.
            void copyFrom(const SyncParam& live) {
                joints = live.joints;
                jointVisible = live.jointVisible;
                drawModel = live.drawModel;
                drawTexts = live.drawTexts;
                currentAnim = live.currentAnim;
                visible = live.visible;
            }
        };

        // The textures the update side puts on joints; the model draws from drawnTextures, the copy the
        // sync takes, while the next update changes this one.
        Xellib::RestructTexture textures;
        Xellib::RestructTexture drawnTextures;
        std::uint8_t texturesChanged = 0;
        std::array<UiHook, kHookCount> hooks;
        SyncParam sync;
        std::int32_t priority = kDefaultPriority;
        float frame = kUnset;
        float rate = kUnset;
        float start = kUnset;
        float end = kUnset;
        std::uint8_t loop = kUnsetLoop;
        std::uint8_t reverse = 0;
        std::uint8_t motion = 0;
        std::int32_t layer = kUiLayer;
    };

    CUiBase();
    ~CUiBase() override;

    void update(float step) override;
    void sync() override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CUiBase"; }
    // Elements are never culled.
    bool isVisible(Xellib::Camera* camera, int layer) override;

    // Stores owner and priority, applies the record, then the subtree runs at time scale 1.0.
    virtual void Setup(const UI_SETUP& setup, const UI_OWNER& owner, std::int32_t priority);
    // One extra text description: "<element>_<name>" (at most 64 characters) of the given pack.
    virtual void LoadTextVariant(std::uint32_t packHash, const char* name);
    virtual void LoadTextVariants(std::uint32_t packHash, std::int32_t count, const char* const* names);
    // Poses the model at time step 0.
    virtual void RefreshPose();
    // Between the element's UI layer (false) and the world layer 1 (true).
    virtual void SetInWorld(bool inWorld);
    // Layer 12 or 3.
    virtual void SetTopLayer(bool top);
    // Binds a text (kept by pointer) to text slot 0..31; other slots do nothing.
    virtual void AssignText(const char* text, std::int32_t slot);
    // Entry index of the element's texture set now refers to texture number of the given set.
    virtual void ReplaceTexture(std::int32_t index, const Xellib::Texture* set, std::int32_t number);
    // The same for the texture of a joint's mesh (its first material's first texture); nothing for an
    // unknown joint, a mesh without texture or no set.
    virtual void ChangeTexture(const char* joint, const Xellib::Texture* set, std::int32_t number);
    // The screens' names: a text slot's text, a joint's texture and texture number n of the model, each
    // taken from an image of a data pack.
    void SetSlotString(const char* text, std::int32_t slot) { AssignText(text, slot); }
    void SetJointImage(const char* joint, const Xellib::Texture* image) { ChangeTexture(joint, image, 0); }
    void SetModelTexture(std::int32_t number, const Xellib::Texture* image) {
        ReplaceTexture(number, image, 0);
    }
    virtual void OnSetup() {}
    virtual void ApplySetup(const UI_SETUP& setup);
    virtual void DrawModel(Xellib::Camera* camera, int layer);
    virtual void DrawTexts(Xellib::Camera* camera);

    // Animations by name (hashed) or name hash; the reverse forms play backwards from the end.
    void PlayAnim(const char* name);
    void PlayAnimHash(std::uint32_t hash);
    void PlayAnimReverse(const char* name);
    void PlayAnimReverseHash(std::uint32_t hash);
    bool IsEndAnim() const;
    void SkipAnimToEnd();
    // Moves the current animation to that frame counted from its start (clamped to its length);
    // nothing while none plays.
    void SetAnimFrame(float frame);
    std::int32_t GetAnimFramesPlayed() const override;
    // How far the current animation has played, 0 at its start to 1 at its end.
    float GetAnimProgress() const;
    bool IsCurrentAnim(const char* name) const;
    std::uint32_t GetCurrentAnim() const override { return readParam().currentAnim; }
    // Stops the motion, clears the current animation, every joint pose back to identity.
    void ResetDisplay();

    // Joints; an unknown joint (-1) changes nothing.
    std::int32_t GetJointIndex(const char* name) const override;
    std::int32_t GetJointIndexHash(std::uint32_t hash) const;
    std::int32_t GetJointCount() const { return static_cast<std::int32_t>(_work.sync.joints.size()); }
    void SetJointVisible(const char* name, std::uint8_t visible);
    void SetJointVisibleIndex(std::int32_t joint, std::uint8_t visible);
    std::uint8_t GetJointVisible(std::int32_t joint) const;
    void OffsetJoint(const char* name, float x, float y, float z);
    void SetJointPosition(const char* name, float x, float y, float z, float w);
    // The joint's pose matrix (identity for an unknown joint) and its replacement.
    Xellib::Matrix44 GetJointPose(std::int32_t joint);
    void SetJointPose(std::int32_t joint, const Xellib::Matrix44& pose);
    // Identity for -1, else the joint's pose times the element's world matrix.
    Xellib::Matrix44 GetJointWorldMatrix(std::int32_t joint) override;
    // The UV offset x and y of "face_gauge_edge".
    void GetGaugeEdgeUv(float& u, float& v) const;
    // A joint's draw parameters; none for an unknown joint.
    UI_JOINT_PARAM* GetJointParam(std::int32_t joint);
    const UI_JOINT_PARAM* GetJointParam(std::int32_t joint) const;

    void SetDrawModel(bool on) { _work.sync.drawModel = on ? 1 : 0; }
    void SetDrawTexts(bool on) { _work.sync.drawTexts = on ? 1 : 0; }
    // Hook slots 0 to 5 (see UI_WRK).
    void SetHook(std::int32_t slot, UiHook hook) { _work.hooks.at(std::size_t(slot)) = std::move(hook); }
    // Called from every sync step, shown or hidden (slots 2 to 5 run only while the element is shown).
    void SetSyncHook(UiHook hook) { _syncHook = std::move(hook); }

    std::int32_t GetPriority() const { return _work.priority; }
    void SetPriority(std::int32_t priority) { _work.priority = priority; }
    std::int32_t GetLayer() const { return _work.layer; }
    const UI_OWNER& GetOwner() const { return _owner; }
    const UI_SETUP& GetSetup() const { return _setup; }
    const std::string& GetElementName() const { return _elementName; }
    std::uint32_t GetElementHash() const { return _elementHash; }
    std::int32_t GetIndex() const { return _setup.index; }
    bool HasMotion() const { return _work.motion != 0; }
    bool IsReverse() const { return _work.reverse != 0; }
    CUiFontInfoQk7& GetFontInfo() { return _fontInfo; }
    // The element's own texture set, whose entries the texture replacements change.
    const Xellib::Texture& GetTextureSet() const { return _work.textures; }
    // The record of the calling thread: the shadow on the drawing thread, else the live one.
    const UI_WRK::SyncParam& readParam() const;

protected:
    // The element's animation of that hash; none when it has no such animation.
    virtual const UiAnimation* FindAnimation(std::uint32_t hash) const;
    // A different animation started forwards: what follows it, if anything.
    virtual void OnAnimationStarted(std::uint32_t) {}
    // Applies the frame state's frame and rate to the model instance (239.0 is never applied).
    void ApplyFrameState();
    UI_WRK& work() { return _work; }
    // The element's own view set on the camera of its layer, before its model and texts are drawn with
    // it; the base element keeps the layer's view.
    virtual void ApplyElementCamera(Xellib::Camera&) {}

    UI_OWNER _owner;
    UI_SETUP _setup;
    std::string _elementName;
    std::uint32_t _elementHash = 0;
    UiHook _syncHook;
    CUiFontInfoQk7 _fontInfo;
    // The text description as text, kept while the slots use it.
    std::string _textDocument;

private:
    void BindMotion();
    // Sync phase: the joints' textures to the set the model draws from.
    void SyncTextures();
    // The text slots placed for the next draw, with the camera the element is drawn with. Sync phase.
    void SyncTexts();
    // The current animation's frame, start and end, from the motion when one plays.
    void playedFrames(float& frame, float& start, float& end) const;
    void PlayValues(const UiAnimation& animation, float frame, float rate);

    UI_WRK _work;
};
