/*
 * Checks that the UI script readers refuse damaged binary resources and return the right fields
 * from whole ones. Writers build valid images, and the refusal test damages a copy of one at fixed
 * byte offsets. Read must then give an empty script and log a line carrying the name passed to it.
 * A resource is only a pointer and a size, so the byte vector behind it has to stay alive while it
 * is in use.
 */
#include "Ui/UiScripts.h"

#include "Xellib/Source/DevTool/DebugLog.h"

#include "SampleGame/Writers/UiScriptWriters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TestSupport::UiBehaviorScriptWriter;
using TestSupport::UiSceneScriptWriter;
using TestSupport::UiScriptWriter;

UiResource resource(const std::vector<std::uint8_t>& bytes) {
    return UiResource{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

void patch(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Writes the lowest byte first. The cast to unsigned makes negative values shift
        // predictably: -2 is stored as FE FF FF FF.
        bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(std::uint32_t(value) >> (8 * i));
    }
}

TEST(UiScripts, ResourcesThatDoNotFitAreRefusedWithALogLine) {
    // The error channel has to be on, since the test looks for the refusal lines in captured
    // stdout.
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    UiSceneScriptWriter scene;
    scene.packs = {"models", "motions", ""};
    scene.files = {"extra"};
    scene.elements = {{.name = "a"}, {.name = "b"}};
    scene.followUps = {{"a", "in", "loop"}};
    const std::vector<std::uint8_t> sceneBytes = scene.build();
    UiScriptWriter script;
    script.cameras = {{"cam"}};
    script.tables = {{"a", {{"in", 0.0f, 5.0f, 0}}}};
    const std::vector<std::uint8_t> scriptBytes = script.build();
    UiBehaviorScriptWriter behaviours;
    behaviours.rules = {{.element = "a"}};
    const std::vector<std::uint8_t> ruleBytes = behaviours.build();

    struct Case {
        const char* what;
        // This is a reference, so the three built images must outlive the case list.
        const std::vector<std::uint8_t>& bytes;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::function<bool(UiResource)> refused;
    };
    const auto sceneRefused = [](UiResource r) { return CUiSceneScript::Read(r, "s").empty(); };
    const auto scriptRefused = [](UiResource r) { return CUiScript::Read(r, "s").empty(); };
    const auto rulesRefused = [](UiResource r) { return CUiBehaviorScript::Read(r, "s").empty(); };
    // Three pack names of 32 bytes fill the first 96 bytes, then come the 4-byte file count and
    // the single 32-byte file name. The record count therefore sits at 132, and adding a pack or
    // file above moves it.
    const std::size_t recordsAt = 96 + 4 + 32;
    // The counts are chosen to overrun the data: 3 records are claimed where two were written, and
    // 1 << 28 entries of 16 bytes or more exceed a 32-bit size. The "whole" cases invert the
    // predicate, proving that the undamaged images are accepted.
    const std::vector<Case> cases = {
        {"scene whole", sceneBytes, [](auto&) {}, [&](UiResource r) { return !sceneRefused(r); }},
        {"scene cut", sceneBytes, [](auto& b) { b.resize(b.size() - 1); }, sceneRefused},
        {"scene file count", sceneBytes, [](auto& b) { patch(b, 96, 1000); }, sceneRefused},
        {"scene negative records", sceneBytes, [&](auto& b) { patch(b, recordsAt, -1); }, sceneRefused},
        {"scene record count", sceneBytes, [&](auto& b) { patch(b, recordsAt, 3); }, sceneRefused},
        {"scene head", sceneBytes, [](auto& b) { b.resize(50); }, sceneRefused},
        {"script whole", scriptBytes, [](auto&) {}, [&](UiResource r) { return !scriptRefused(r); }},
        {"script camera offset", scriptBytes, [](auto& b) { patch(b, 8, 4); }, scriptRefused},
        {"script table offset", scriptBytes, [](auto& b) { patch(b, 12, 100); }, scriptRefused},
        {"script item count", scriptBytes, [](auto& b) { patch(b, 16 + 64 + 4, 2); }, scriptRefused},
        {"script counts", scriptBytes, [](auto& b) { patch(b, 0, 1 << 28); }, scriptRefused},
        {"rules whole", ruleBytes, [](auto&) {}, [&](UiResource r) { return !rulesRefused(r); }},
        {"rules cut", ruleBytes, [](auto& b) { b.pop_back(); }, rulesRefused},
        {"rules negative", ruleBytes, [](auto& b) { patch(b, 0, -2); }, rulesRefused},
    };
    for (const Case& c : cases) {
        // Damage is done to a copy, because several cases share one image.
        std::vector<std::uint8_t> bytes = c.bytes;
        c.damage(bytes);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(c.refused(resource(bytes))) << c.what;
        const std::string log = testing::internal::GetCapturedStdout();
        // The word "whole" in the label marks an undamaged case, which need not log. A new valid
        // case needs that word too.
        if (std::string(c.what).find("whole") == std::string::npos) {
            EXPECT_NE(log.find(" s: "), std::string::npos) << c.what << ": " << log;
        }
    }
}

TEST(UiScripts, ScriptsAreReadWithNamesKeptInTheirFields) {
    UiSceneScriptWriter scene;
    scene.packs = {"models", "motions", "texts"};
    scene.elements = {{.name = std::string(40, 'n'),
                       .index = 4,
                       .camera = "cam",
                       .parent = "p",
                       .parentIndex = 2,
                       .parentJoint = "joint"}};
    scene.followUps = {{"a", "out", ""}};
    const std::vector<std::uint8_t> bytes = scene.build();
    const CUiSceneScript read = CUiSceneScript::Read(resource(bytes), "s");
    ASSERT_EQ(read.RecordCount(), 1);
    const CUiSceneScript::Record record = read.GetRecord(0);
    // The 40 letters are cut to the 32-byte field. Nothing is left for a terminator, so the reader
    // has to stop at the field's end.
    EXPECT_EQ(record.name(), std::string(32, 'n'));
    EXPECT_EQ(record.index(), 4);
    EXPECT_EQ(record.cameraName(), "cam");
    EXPECT_EQ(record.parentName(), "p");
    EXPECT_EQ(record.parentIndex(), 2);
    EXPECT_EQ(record.parentJoint(), "joint");
    EXPECT_EQ(read.PackName(2), "texts");
    EXPECT_EQ(read.GetFollowUp(0).next, "");

    UiBehaviorScriptWriter rules;
    rules.rules = {{.element = "a"}, {.element = "b"}};
    // Kept in a variable because the resource only borrows the bytes; a temporary would be gone
    // after the call to Read.
    const std::vector<std::uint8_t> ruleBytes = rules.build();
    const CUiBehaviorScript behaviours = CUiBehaviorScript::Read(resource(ruleBytes), "s");
    // Rule numbers are clamped to the valid range: with two rules, -3 gives the first and 9 the
    // last. An empty script has nothing to clamp to and returns null.
    EXPECT_EQ(behaviours.GetRule(-3), behaviours.GetRule(0));
    EXPECT_EQ(behaviours.GetRule(9), behaviours.GetRule(1));
    EXPECT_EQ(CUiBehaviorScript().GetRule(0), nullptr);
}

} // namespace
