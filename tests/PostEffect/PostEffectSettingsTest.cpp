/*
 * Checks the block of post-effect settings: its defaults, the reader that fills it from a binary
 * XML document, and the blend between two blocks. The reader walks the elements depth first; an
 * element's tag picks the field and an attribute key picks the component or value. What a document
 * does not mention keeps its earlier value, so documents can be loaded over an existing block. The
 * blend interpolates numbers but takes modes, switches and names from the target.
 */
#include "PostEffect/PostEffectSettings.h"

#include <gtest/gtest.h>

#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/DataPack.h"

#include <vector>

namespace {

using TestSupport::BinaryXmlWriter;

// Loads the one "PostEffect" document written by build over settings.
template <typename Build> void loadDocument(PostEffectSettings& settings, Build&& build) {
    BinaryXmlWriter doc;
    build(doc);
    TestSupport::DataPackWriter pack;
    pack.addDocument("PostEffect", "look", doc.build());
    // The pack head is given a pointer into these bytes, so the image stays a named local until
    // Load has returned.
    const std::vector<std::uint8_t> image = pack.build();
    DataPack::Head head;
    head.load(image.data(), static_cast<std::uint32_t>(image.size()));
    PostEffectSettings::Load(settings, head, "look");
}

// Compares just the fields listed here. A field that the callers should watch for stray changes
// has to be added to the list.
void expectSame(const PostEffectSettings& a, const PostEffectSettings& b) {
    EXPECT_EQ(a.cornerColours, b.cornerColours);
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(a.kitParameters, b.kitParameters);
    EXPECT_EQ(a.colorGrading, b.colorGrading);
    EXPECT_EQ(a.fogColour, b.fogColour);
    EXPECT_EQ(a.castShadowColour, b.castShadowColour);
    EXPECT_EQ(a.shadowFar, b.shadowFar);
}

} // namespace

TEST(PostEffectSettings, ConstructorDefaults) {
    const PostEffectSettings s;
    for (const auto& corner : s.cornerColours) {
        EXPECT_EQ(corner, (PostEffectSettings::Colour{1, 1, 1, 0}));
    }
    EXPECT_EQ(s.blendMode, 0);
    EXPECT_EQ(s.colorGrading, "None");
    EXPECT_EQ(s.castShadowColour, (PostEffectSettings::Colour{1, 1, 1, 0.6f}));
    EXPECT_EQ(s.grayScaleSecond, 10.0f);
    EXPECT_EQ(s.shadowFar, 50.0f);
    EXPECT_EQ(s.shadowBias, 0.001f);
    EXPECT_EQ(s.shadowWarpSwitch, 1.0f);
    // Index 116 is the last of the 117 kit parameters.
    EXPECT_EQ(s.kitParameters[116], 0.0f);
}

TEST(PostEffectReader, OneCornerComponentChangesNothingElse) {
    PostEffectSettings s;
    // Tags 1 to 4 are the corners and keys 1 to 4 their components, both counted from 1. Tag 2
    // with key 3 is therefore cornerColours[1][2].
    loadDocument(s, [](BinaryXmlWriter& doc) { doc.real(doc.element(doc.root(), 2), 3, 0.5f); });
    PostEffectSettings expected;
    expected.cornerColours[1][2] = 0.5f;
    expectSame(s, expected);
}

TEST(PostEffectReader, EveryTagLandsInItsField) {
    PostEffectSettings s;
    loadDocument(s, [](BinaryXmlWriter& doc) {
        // A container element keeps its children read too: the walk is depth first.
        const auto group = doc.element(doc.root(), 200);
        doc.string(doc.element(group, 0), 0, "Mul");
        for (std::uint32_t tag = 1; tag <= 4; ++tag) {
            const auto corner = doc.element(group, tag);
            // Keys 2 and 3 are left out, so those components must keep their default of 1: corner
            // 1 reads back as {1, 1, 1, 9}.
            doc.real(corner, 1, static_cast<float>(tag)).real(corner, 4, 9.0f);
        }
        const auto fog = doc.element(group, 5);
        doc.real(fog, 1, 0.1f).real(fog, 2, 0.2f).real(fog, 3, 0.3f);
        // Each single-value tag carries its own number as the value under key 5, so a field filled
        // from the wrong tag shows which one it got. Tag 130 is left out because it takes a string
        // under key 6.
        for (std::uint32_t tag = 6; tag <= 149; ++tag) {
            if (tag != 130) {
                doc.real(doc.element(group, tag), 5, static_cast<float>(tag));
            }
        }
        doc.string(doc.element(group, 130), 6, "lut_dusk");
    });
    EXPECT_EQ(s.blendMode, 10);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.cornerColours[i], (PostEffectSettings::Colour{static_cast<float>(i + 1), 1, 1, 9}));
    }
    EXPECT_EQ(s.fogColour, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(s.fogPower, 6);
    EXPECT_EQ(s.fogStart, 7);
    EXPECT_EQ(s.fogRange, 8);
    for (std::size_t i = 0; i < 117; ++i) {
        // Parameter i comes from tag i + 9, so tags 9 to 125 fill indices 0 to 116. Tag 59, index
        // 50, is the exception: its value is halved on reading, 59 to 29.5.
        EXPECT_EQ(s.kitParameters[i], i + 9 == 59 ? 29.5f : static_cast<float>(i + 9)) << i;
    }
    EXPECT_EQ(s.kitSwitch, 126);
    EXPECT_EQ(s.lightShaftSource, (std::array<float, 3>{127, 128, 129}));
    EXPECT_EQ(s.colorGrading, "lut_dusk");
    EXPECT_EQ(s.smaaSwitch, 131);
    EXPECT_EQ(s.antiAliasingSwitch, 132);
    EXPECT_EQ(s.lightAngleX, 133);
    EXPECT_EQ(s.lightAngleY, 134);
    EXPECT_EQ(s.castShadowColour, (PostEffectSettings::Colour{135, 136, 137, 138}));
    EXPECT_EQ(s.secondColour, (PostEffectSettings::Colour{139, 140, 141, 142}));
    EXPECT_EQ(s.grayScaleStrength, 143);
    EXPECT_EQ(s.grayScaleSecond, 144);
    EXPECT_EQ(s.shadowFar, 145);
    EXPECT_EQ(s.shadowBias, 146);
    EXPECT_EQ(s.lightFollowsCamera, 147);
    EXPECT_EQ(s.shadowWarpSwitch, 148);
    EXPECT_EQ(s.shadowDepthMargin, 149);
}

TEST(PostEffectReader, NearValueIsHalvedAndMissingAttributesKeepFields) {
    PostEffectSettings s;
    // Both fields start away from their defaults, so a reader that reset them would be noticed.
    s.fogPower = 3.0f;
    s.kitParameters[50] = 7.0f;
    loadDocument(s, [](BinaryXmlWriter& doc) {
        doc.real(doc.element(doc.root(), 59), 5, 4.0f);
        doc.real(doc.element(doc.root(), 6), 1, 8.0f); // fog power reads key 5 only
        doc.element(doc.root(), 9 + 50);               // no attribute
    });
    // The 4 from the first element is halved to 2. The second element has the same tag but no
    // attribute and must leave that alone; halving the field again would give 1.
    EXPECT_EQ(s.kitParameters[50], 2.0f);
    EXPECT_EQ(s.fogPower, 3.0f);
}

TEST(PostEffectReader, UnknownBlendModesAndTagsAreSkipped) {
    PostEffectSettings s;
    // Mode 4 is neither the default 0 nor the -1 that a failed name lookup returns, so writing
    // either one would show.
    s.blendMode = 4;
    loadDocument(s, [](BinaryXmlWriter& doc) {
        doc.string(doc.element(doc.root(), 0), 0, "mul"); // names match case included
        // 150 is the first tag past the last known one, and 0xFFFF is the largest 16-bit value.
        doc.real(doc.element(doc.root(), 150), 5, 1.0f);
        doc.real(doc.element(doc.root(), 0xFFFF), 5, 1.0f);
    });
    EXPECT_EQ(s.blendMode, 4);
    expectSame(s, [] {
        PostEffectSettings e;
        e.blendMode = 4;
        return e;
    }());
}

TEST(PostEffectReader, BlendModeNames) {
    const char* const names[] = {"Normal",    "Add",       "Sub",       "Reverse",      "HalfAdd", "None",
                                 "NoneColor", "Add_NoneA", "Sub_NoneA", "Normal_NoneA", "Mul"};
    // A name's place in the array is its mode number, from "Normal" at 0 to "Mul" at 10. An
    // unknown name gives -1.
    for (std::int32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(PostEffectSettings::BlendModeByName(CHashWrap(names[i])), i) << names[i];
    }
    EXPECT_EQ(PostEffectSettings::BlendModeByName(CHashWrap("Screen")), -1);
}

TEST(PostEffectReader, MissingDocumentLeavesTheBlock) {
    PostEffectSettings s;
    s.fogPower = 2.0f;
    TestSupport::DataPackWriter pack;
    BinaryXmlWriter doc;
    // The pack holds a document of the right type under another name, so the lookup fails on the
    // name alone.
    pack.addDocument("PostEffect", "other", doc.build());
    const auto image = pack.build();
    DataPack::Head head;
    head.load(image.data(), static_cast<std::uint32_t>(image.size()));
    EXPECT_THROW(PostEffectSettings::Load(s, head, "look"), std::out_of_range);
    // The exception comes before anything is written, so the caller's block is still whole.
    EXPECT_EQ(s.fogPower, 2.0f);
}

TEST(PostEffectSettings, LerpBlendsAndCopiesSwitchesFromTo) {
    PostEffectSettings from;
    PostEffectSettings to;
    // The fields of from stay at their defaults, mostly 0, so the blended value is t times the
    // target: 0.5 gives a fog power of 1 and a margin of 4. The corner runs the other way, from 1
    // down to 0.
    to.fogPower = 2.0f;
    to.blendMode = 10;
    to.kitSwitch = 1.0f;
    to.smaaSwitch = 1.0f;
    to.colorGrading = "lut_dusk";
    to.kitParameters[3] = 4.0f;
    to.cornerColours[3] = {0, 0, 0, 1};
    to.shadowDepthMargin = 8.0f;
    to.lightShaftSource = {2, 4, 6};

    struct Case {
        float t;
        float fogPower;
        float kit3;
        float cornerR;
        float margin;
    };
    for (const Case c : {Case{0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, Case{0.5f, 1.0f, 2.0f, 0.5f, 4.0f},
                         Case{1.0f, 2.0f, 4.0f, 0.0f, 8.0f}}) {
        SCOPED_TRACE(c.t);
        PostEffectSettings r;
        PostEffectSettings::Lerp(r, from, to, c.t);
        EXPECT_EQ(r.fogPower, c.fogPower);
        EXPECT_EQ(r.kitParameters[3], c.kit3);
        EXPECT_EQ(r.cornerColours[3][0], c.cornerR);
        EXPECT_EQ(r.shadowDepthMargin, c.margin);
        EXPECT_EQ(r.lightShaftSource[0], 2.0f * c.t);
        // Modes, switches and the grading name come from the target even at t = 0, where the
        // blended numbers still equal those of from.
        EXPECT_EQ(r.blendMode, 10);
        EXPECT_EQ(r.kitSwitch, 1.0f);
        EXPECT_EQ(r.smaaSwitch, 1.0f);
        EXPECT_EQ(r.colorGrading, "lut_dusk");
    }
    // The result may be one of the inputs.
    PostEffectSettings::Lerp(from, from, to, 0.5f);
    // Halfway between 0 and 2. The result shares storage with from here, so each field has to be
    // read before it is overwritten.
    EXPECT_EQ(from.fogPower, 1.0f);
}
