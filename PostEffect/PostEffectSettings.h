#pragma once

#include "PostEffect/YebisParameters.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <string>

class CScreenMesh;
class IEvent;
class TDirectionalLight;
namespace DataPack {
class Head;
}
namespace Xellib {
class Camera;
struct Matrix44;
} // namespace Xellib

// One scene look as a "PostEffect" document gives it. A block is written and blended on the update
// thread; the drawing side reads its own copy taken in the sync phase.
class PostEffectSettings {
public:
    using Colour = std::array<float, 4>;

    // Screen colour quad: top-left, top-right, bottom-left, bottom-right.
    std::array<Colour, 4> cornerColours;
    std::int32_t blendMode = 0;
    std::array<float, Yebis::kParameterEntryCount> kitParameters{};
    std::string colorGrading = "None";
    std::array<float, 3> lightShaftSource{};
    float kitSwitch = 0.0f;
    std::array<float, 3> fogColour{1.0f, 1.0f, 1.0f};
    float fogPower = 0.0f;
    float fogStart = 0.0f;
    float fogRange = 0.0f;
    float smaaSwitch = 0.0f;
    float antiAliasingSwitch = 0.0f;
    float lightAngleX = 0.0f;
    float lightAngleY = 0.0f;
    Colour castShadowColour{1.0f, 1.0f, 1.0f, 0.6f};
    Colour secondColour{1.0f, 1.0f, 1.0f, 1.0f};
    float grayScaleStrength = 0.0f;
    float grayScaleSecond = 10.0f;
    float shadowFar = 50.0f;
    float shadowBias = 0.001f;
    float lightFollowsCamera = 0.0f;
    float shadowWarpSwitch = 1.0f;
    float shadowDepthMargin = 0.0f;

    PostEffectSettings();

    // Reads the "PostEffect" document of that name over the block; fields it does not carry keep their
    // values. Throws like CXmlReader::Parse for a missing or corrupt document, leaving the block as it
    // was. Threads: Update thread.
    static void Load(PostEffectSettings& settings, const CStringHash& name);
    static void Load(PostEffectSettings& settings, const DataPack::Head& pack, const CStringHash& name);

    // result may be from or to. Threads: Update thread.
    static void Lerp(PostEffectSettings& result, const PostEffectSettings& from, const PostEffectSettings& to,
                     float t);

    // -1 for a name outside the table (matched exactly).
    static std::int32_t BlendModeByName(const CHashWrap& name);

    // Rows 0 to 116 in order through the binding look-ups, then "UpdateColorGrading" with the text
    // on the owner's hub (none when null). A row type above 1 throws "invalid array<T, N> subscript".
    // Threads: Update thread.
    static void ApplyKitParameters(const PostEffectSettings& settings, IEvent* ownerHub);

    // The kit parameters and the colour-grading table; the fog and shadow-colour constants follow from
    // the drawing copy (ApplyShaderConstants). Threads: Update thread.
    void Apply(IEvent* ownerHub) const;
    // "FogColor", "FogPower", "FogStart", "FogRange" and "CastShadowColor". Threads: main thread,
    // while drawing.
    void ApplyShaderConstants() const;
    // Ry(light angle y) * Rx(light angle x), the angles in degrees.
    Xellib::Matrix44 LightRotation() const;
    // The light task's shadow (far distance, bias, depth margin + 3, warp), its camera following with
    // the task running or idle, and its rotation; the task's update runs after the follow switch and
    // after the rotation. Threads: Update thread.
    void ApplyToLight(TDirectionalLight& light) const;

    // Threads: main thread, while drawing (the drawing copy of the block).
    // Opens the post-effect layer frame; the anti-aliasing switch follows "System"/"AntiAliasing".
    void BeginFrame();
    // With a grey-scale strength above 0: "GrayScale" and the mesh drawn over the captured scene colour.
    void DrawScreenFilter(CScreenMesh& mesh) const;
    // The kit's light-shaft centre: the source projected by the camera's view-projection.
    void UpdateLightShaftCenter(const Xellib::Camera& camera) const;
    // Captures the scene and runs the kit, unless the swap chain is resizing, the window has no focus,
    // the store overlay is shown, the kit switch is off or the kit is not ready.
    void RenderKit(const Xellib::Camera& camera) const;
};

// Fills one settings block from a "PostEffect" document, every element depth first.
class CPostEffectReader : public CXmlReader {
public:
    explicit CPostEffectReader(PostEffectSettings& target) : _target(&target) {}

    void OnNode(CXmlNode node) override;

    static const CStringHash& Category();

private:
    void ReadElement(const CXmlNode& element);

    PostEffectSettings* _target;
};
