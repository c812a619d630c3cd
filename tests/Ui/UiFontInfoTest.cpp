#include "Ui/UiFontInfo.h"

#include <gtest/gtest.h>

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// An element whose joint 0 sits at (100, 200) in its centred space, turned by a quarter.
class FakeElement : public CUiFontInfo::Owner {
public:
    std::int32_t GetJointIndex(const char* name) const override {
        return std::string(name) == "text_pos" ? 0 : -1;
    }
    Xellib::Matrix44 GetJointWorldMatrix(std::int32_t joint) override {
        Xellib::Matrix44 m = Xellib::Matrix44::identity();
        if (joint == 0) {
            m.m[0][3] = 100.0f;
            m.m[1][3] = 200.0f;
            m.m[0][0] = 0.0f;
            m.m[0][1] = 1.0f;
            m.m[1][0] = -1.0f;
            m.m[1][1] = 0.0f;
        }
        return m;
    }
    std::int32_t GetAnimFramesPlayed() const override { return frame; }
    std::uint32_t GetCurrentAnim() const override { return anim; }
    std::int32_t frame = 0;
    std::uint32_t anim = 0;
};

class TextSlots : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::registerFontShaders();
        for (const char* face : {"BasicFont", "PopFury36"}) {
            ASSERT_TRUE(fonts.add(face, TestSupport::asciiFont()));
        }
    }
    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    TestSupport::FontSets fonts;
};

const std::uint32_t kInKey = Xellib::hashName("in");

TEST_F(TextSlots, TheMainDocumentSetsUpOneSlotPerObjectUntilANull) {
    CUiFontInfo info;
    info.Setup(R"({"FontSet": [
        {"FontName": "BasicFont", "Scale": [2, 1], "PivotPointH": 1, "PivotPointV": 2, "Rotation": [0.0, 0.0, 90.0],
         "PreviewText": "ab", "Alpha": 0.5, "GradeColor0": [1.0, 0.5, 0.25], "LineAlpha": 0.75, "LineColor": [0.1, 0.2, 0.3],
         "LineSpace": 4.5, "StringSpace": 2},
        {"FontName": "Nothing", "PivotPointH": 2, "BodyAlpha": 0.25, "Alpha": 0.5},
        {"FontName": "PopFury36"},
        null,
        {"FontName": "BasicFont"}]})");
    ASSERT_EQ(info.GetSlotCount(), 3);
    const CUiFontInfo::FONT_INFO& first = info.GetSlot(0);
    const Xellib::Font::DrawParam& p = first.param;
    EXPECT_EQ(p.fontSet, Xellib::Font::Resource::find(Xellib::hashName("BasicFont")));
    // Integers where reals are meant read as their value.
    EXPECT_EQ(p.scale[0], 2.0f);
    EXPECT_EQ(p.scale[1], 1.0f);
    EXPECT_EQ(p.letterSpacing, 2.0f);
    EXPECT_EQ(p.lineSpacing, 4.5f);
    EXPECT_EQ(p.alignH, 2); // pivot 1 is right
    EXPECT_EQ(p.alignV, 1); // pivot 2 is middle
    EXPECT_FLOAT_EQ(p.rotation[2], -3.14159265f / 2.0f);
    EXPECT_EQ(first.unrotated, 0);
    EXPECT_STREQ(first.text, "ab");
    EXPECT_EQ(p.alpha, 1.0f); // without "BodyAlpha", "Alpha" is the body's
    EXPECT_EQ(p.topColor[3], 0.5f);
    EXPECT_EQ(p.bottomColor[1], 0.5f);
    EXPECT_FLOAT_EQ(p.outlineColor[2], 0.3f);
    EXPECT_EQ(p.outlineColor[3], 0.75f);
    EXPECT_EQ(first.bodyWidth, 1.5f);
    EXPECT_EQ(first.blendRange, 0.2f);

    const Xellib::Font::DrawParam& second = info.GetSlot(1).param;
    EXPECT_EQ(second.fontSet, nullptr);
    EXPECT_EQ(second.alignH, 1); // pivot 2 is centre
    EXPECT_EQ(second.alpha, 0.5f);
    EXPECT_EQ(second.topColor[3], 0.25f);
}

// The per-frame copy takes only the slots the document lays out; those reach the draw side.
TEST_F(TextSlots, OnlyLaidOutSlotsAreCopiedForTheDrawSide) {
    XelEngine::SyncVariableManager& manager = *XelEngine::SyncVariableManager::getInstance();
    const std::size_t before = manager.activeCount();
    CUiFontInfo info;
    EXPECT_EQ(manager.activeCount(), before);
    info.Setup(R"({"FontSet": [{"FontName": "BasicFont"}, {"FontName": "PopFury36"}]})");
    EXPECT_EQ(manager.activeCount(), before + 2);
    info.GetSlot(1).text = "shown";
    info.GetSlot(2).text = "never laid out";
    manager.sync();
    EXPECT_STREQ(info.GetSlot(1).drawSide().text, "shown");
    EXPECT_EQ(info.GetSlot(2).drawSide().text, nullptr);
}

TEST_F(TextSlots, SlotsArePlacedOnTheirJointsAndAnchoredInTheirClipSpace) {
    CUiFontInfo info;
    FakeElement element;
    info.SetOwner(&element);
    info.Setup(R"({"FontSet": [
        {"FontName": "BasicFont", "Scale": [1.0, 1.0], "JointName": "text_pos", "Location": [10.0, 20.0]},
        {"FontName": "BasicFont", "Scale": [1.0, 1.0], "PivotPointH": 2, "PivotPointV": 2, "ClipSpace": [0, 0, 200, 100]}]})");
    ASSERT_EQ(info.GetSlotCount(), 2);
    EXPECT_EQ(info.GetSlot(0).jointIndex, 0);
    EXPECT_EQ(info.GetSlot(1).jointIndex, -1);
    info.PlaceSlot(0, nullptr);
    info.PlaceSlot(1, nullptr);
    const Xellib::Font::DrawParam& onJoint = info.GetSlot(0).param;
    EXPECT_EQ(onJoint.position[0], 100.0f + 960.0f + 10.0f);
    EXPECT_EQ(onJoint.position[1], 540.0f - 200.0f - 20.0f);
    EXPECT_FLOAT_EQ(onJoint.rotation[2], std::atan2(1.0f, 0.0f)); // the joint's turn for an unrotated slot
    const Xellib::Font::DrawParam& anchored = info.GetSlot(1).param;
    EXPECT_EQ(anchored.position[0], 960.0f + 100.0f);
    EXPECT_EQ(anchored.position[1], 540.0f + 50.0f);
    info.PlaceSlot(40, nullptr); // ignored
}

TEST_F(TextSlots, AnimationDocumentsColourTheSlotsFrameByFrame) {
    CUiFontInfo info;
    FakeElement element;
    info.SetOwner(&element);
    info.Setup(R"({"FontSet": [{"FontName": "BasicFont", "Scale": [1.0, 0.5], "PreviewText": "a"}]})");
    info.AddDocument(kInKey,
                     R"([{"Alpha": [0.25, 0.5], "BodyAlpha": [1, 0.75], "GradeColor0": [[1, 0, 0], [0, 1, 0]],
                                   "LineAlpha": [1, 0.5], "LineColor": [[0, 0, 1], [0, 0, 0.5]]}])");
    EXPECT_EQ(info.GetFontInfo(0, Xellib::hashName("out")), nullptr);
    EXPECT_EQ(info.GetFontInfo(32, kInKey), nullptr);
    info.GetSlot(0).redMul = 0.5f;
    info.GetSlot(0).alphaMul = 0.5f;
    // Frame 7 of a two-frame array reads its last element.
    element.frame = 7;
    const Xellib::Font::DrawParam* p = info.GetFontInfo(0, kInKey);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->alpha, 0.25f);
    EXPECT_EQ(p->topColor[0], 0.0f);
    EXPECT_EQ(p->topColor[1], 1.0f);
    EXPECT_EQ(p->topColor[3], 0.75f);
    EXPECT_EQ(p->outlineColor[2], 0.5f);
    EXPECT_EQ(p->outlineColor[3], 0.5f);
    EXPECT_FLOAT_EQ(p->bodyWidth, 2.25f); // 1.5 x 0.5 + (1 - 0.5) x 3
    element.frame = 0;
    p = info.GetFontInfo(0, kInKey);
    EXPECT_EQ(p->topColor[0], 0.5f); // red 1 x the red multiplier
    EXPECT_EQ(p->alpha, 0.125f);

    for (int i = 1; i < CUiFontInfo::kDocumentCount; ++i) {
        info.AddDocument(Xellib::hashName(("anim" + std::to_string(i)).c_str()), "[]");
    }
    try {
        info.AddDocument(Xellib::hashName("one too many"), "[]");
        ADD_FAILURE() << "a 33rd document was taken";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
    }
}

// Every value of a slot's draw parameters, for comparing two slots.
std::vector<float> paramValues(const Xellib::Font::DrawParam& p) {
    std::vector<float> values{p.alpha,
                              static_cast<float>(p.alignH),
                              static_cast<float>(p.alignV),
                              static_cast<float>(p.layoutMode),
                              p.letterSpacing,
                              p.lineSpacing,
                              p.bodyWidth,
                              p.outlineWidth,
                              p.blendRange,
                              p.edgeFactor};
    for (const auto& [first, count] : std::initializer_list<std::pair<const float*, int>>{{p.position, 2},
                                                                                          {p.topColor, 4},
                                                                                          {p.bottomColor, 4},
                                                                                          {p.scale, 2},
                                                                                          {p.pivot, 2},
                                                                                          {p.rotation, 3},
                                                                                          {p.transform, 16},
                                                                                          {p.shadowColor, 4},
                                                                                          {p.outlineColor, 4},
                                                                                          {p.pictureColor, 4},
                                                                                          {p.clip, 4}}) {
        values.insert(values.end(), first, first + count);
    }
    return values;
}

// A hidden element's slots are not placed, but what an update hands on to later frames is kept: the
// frame that shows them again finds each slot as if it had been synchronised every frame. Slot 0's
// colours and outline alpha stay from the last document frame once the animation has none; slot 1's
// alpha, which its document does not give, compounds with its multiplier frame by frame.
TEST_F(TextSlots, SlotsNotDrawnForSomeFramesShowAsIfSynchronisedEveryFrame) {
    const char* layout = R"({"FontSet": [
        {"FontName": "PopFury36Red", "Scale": [1.0, 0.5], "JointName": "text_pos", "Location": [10.0, 20.0]},
        {"FontName": "BasicFont", "Scale": [1.0, 1.0], "PivotPointH": 2, "ClipSpace": [0, 0, 200, 100]}]})";
    const char* in = R"([
        {"Alpha": [0.25, 0.5, 0.75], "BodyAlpha": [1.0, 0.5, 0.25], "GradeColor0": [[1.0, 0.0, 0.0]],
         "LineAlpha": [1.0, 0.5, 0.25], "LineColor": [[0.0, 0.0, 1.0]]},
        {"BodyAlpha": [0.5], "GradeColor0": [[0.0, 1.0, 0.0]], "LineAlpha": [0.5], "LineColor": [[0.0, 0.0, 0.0]]}])";
    const std::uint32_t kLoopKey = Xellib::hashName("loop"); // no document
    struct Element {
        FakeElement owner;
        CUiFontInfoQk7 slots;
    };
    Element always;
    Element hidden;
    for (Element* element : {&always, &hidden}) {
        element->slots.SetOwner(&element->owner);
        element->slots.Setup(layout);
        element->slots.AddDocument(kInKey, in);
        element->slots.GetSlot(1).alphaMul = 0.5f;
    }
    struct Frame {
        std::uint32_t anim;
        bool hiddenDrawn;
    };
    const Frame frames[] = {{kInKey, false}, {kInKey, false}, {kInKey, false}, {0, false}, {kLoopKey, true}};
    for (std::int32_t f = 0; f < 5; ++f) {
        for (Element* element : {&always, &hidden}) {
            element->owner.frame = f;
            element->owner.anim = frames[f].anim;
        }
        always.slots.SyncAll(nullptr, frames[f].anim);
        hidden.slots.SyncAll(nullptr, frames[f].anim, frames[f].hiddenDrawn);
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paramValues(hidden.slots.GetSlot(i).param), paramValues(always.slots.GetSlot(i).param));
        EXPECT_EQ(hidden.slots.GetSlot(i).param.fontSet, always.slots.GetSlot(i).param.fontSet);
    }
    EXPECT_EQ(always.slots.GetSlot(1).param.alpha, 0.125f);
    EXPECT_EQ(always.slots.GetSlot(0).param.topColor[3], 0.25f);
}

// Only a sync that places a slot for drawing hands it to the draw side; a slot that is not drawn keeps
// its copy.
TEST_F(TextSlots, OnlyPlacedSlotsAreCopiedAfterTheirFirstCopy) {
    XelEngine::SyncVariableManager& manager = *XelEngine::SyncVariableManager::getInstance();
    FakeElement element;
    CUiFontInfoQk7 info;
    info.SetOwner(&element);
    info.Setup(R"({"FontSet": [{"FontName": "BasicFont", "PreviewText": "first"}]})");
    manager.sync();
    info.GetSlot(0).text = "second";
    info.SyncAll(nullptr, 0, false);
    manager.sync();
    EXPECT_STREQ(info.GetSlot(0).drawSide().text, "first");
    info.SyncAll(nullptr, 0, true);
    manager.sync();
    EXPECT_STREQ(info.GetSlot(0).drawSide().text, "second");
}

TEST_F(TextSlots, TheGameStylesGiveFontSetColoursAndABorderPass) {
    EXPECT_EQ(CUiFontInfoQk7::Styles().size(), 47u);
    EXPECT_STREQ(CUiFontInfoQk7::FindStyle("no such style").name, "BasicFont");
    EXPECT_STREQ(CUiFontInfoQk7::FindStyle("ChapCheck").fontSet, "BasicFont");
    EXPECT_EQ(CUiFontInfoQk7::FindStyle("StoryDiff").shadowOutlineAlpha, 0.0f);

    CUiFontInfoQk7 info;
    info.Setup(R"({"FontSet": [{"FontName": "PopFury36Red", "Scale": [1.0, 1.0], "PreviewText": "ab",
                                "GradeColor0": [1.0, 1.0, 1.0], "Alpha": 1.0}]})");
    const CUiFontInfo::FONT_INFO& slot = info.GetSlot(0);
    EXPECT_STREQ(slot.styleName, "PopFury36Red");
    EXPECT_STREQ(slot.fontName, "PopFury36");
    EXPECT_EQ(slot.param.fontSet, Xellib::Font::Resource::find(Xellib::hashName("PopFury36")));
    EXPECT_FLOAT_EQ(slot.param.topColor[1], 0.3f);
    EXPECT_EQ(slot.param.bodyWidth, 2.0f);
    EXPECT_EQ(slot.param.edgeFactor, 50.0f);

    info.AddDocument(
        kInKey,
        R"([{"BodyAlpha": [1.0], "GradeColor0": [[0.0, 0.0, 0.0]], "LineAlpha": [0.5], "LineColor": [[0.0, 0.0, 0.0]]}])");
    info.DrawAll(nullptr, kInKey);
    EXPECT_EQ(slot.param.letterSpacing, 5.0f);
    EXPECT_FLOAT_EQ(slot.param.topColor[0], 1.0f); // the style's colour again
    const auto drawn = TestSupport::fontDraws(gpu.context());
    ASSERT_EQ(drawn.size(), 2u); // the border pass, then the text
    EXPECT_EQ(drawn[0].text, "ab");
    EXPECT_EQ(drawn[0].at(0, 0, 3), 0.0f); // border colour
    EXPECT_EQ(drawn[1].at(0, 0, 3), 1.0f);
}

} // namespace
