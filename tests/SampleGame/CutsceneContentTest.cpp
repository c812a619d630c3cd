#include "SampleGame/CutsceneContent.h"

#include "Game/Demo/AppEventerDemo.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "Xellib/Source/System/HashWrap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The cutscene's events as the engine registers them: every event the game keys and every effect, sound,
// voice and shake event of the engine's defaults is among them, and each loop ends inside the cutscene.
TEST(CutsceneContent, TheOpeningCutsceneHoldsEveryKeyedEventAndEveryLoopEnds) {
    constexpr float kFrames = 180.0f;
    TestSupport::DemoPackageWriter package;
    package.length(kFrames);
    TestSupport::AddCutsceneEvents(package, "Eko");
    const std::vector<std::uint8_t> image = package.build();
    XelEngine::initDemoDataBase();
    XelEngine::registDemoData(XelEngine::DemoDataBase::getInstance(), image.data(), image.size(), "open");
    const XelEngine::DemoData* demo = XelEngine::DemoDataBase::getInstance()->findDemo("open");
    ASSERT_NE(demo, nullptr);

    std::set<std::uint32_t> held;
    for (const XelEngine::sEvent& event : demo->events) {
        held.insert(CHashWrap(event.name.c_str()).GetHash());
        if (event.name.find("Loop") != std::string::npos) {
            EXPECT_GT(event.endFrame, event.startFrame) << event.name;
            EXPECT_LT(event.endFrame, kFrames) << event.name;
        }
    }
    const AppEventerDemo eventer(nullptr);
    for (const auto& [hash, handler] : eventer.startFuncs()) {
        EXPECT_EQ(held.count(hash), 1u) << "a keyed event is missing: " << std::hex << hash;
    }
    for (const char* name :
         {"Effect_OneShot", "Effect_Loop", "SE_OneShot", "SE_Loop", "Voice", "CameraShake"}) {
        EXPECT_EQ(held.count(CHashWrap(name).GetHash()), 1u) << name;
    }
}

} // namespace
