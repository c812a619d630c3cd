#pragma once

#include "PostEffect/YebisParameters.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <string>

class IEvent;
namespace DataPack {
class Head;
}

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
    static void applyKitParameters(const PostEffectSettings& settings, IEvent* ownerHub);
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
