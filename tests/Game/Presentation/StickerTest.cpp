/*
 * Sends sticker events through a hub to a character model and watches the model's sticker amount.
 * Each event names a part, a target alpha and a frame count: an event for another part changes
 * nothing, a count of 0 sets the amount at once, and a longer count adds a tween component under
 * the model that has to be updated frame by frame.
 */
#include "Game/Presentation/CharacterModelComponent.h"
#include "Game/Presentation/TransAmount.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::sEvent;

// A character model under a hub, with timeline events of a "Sticker" type that name its part.
class StickerTest : public EngineTest::EventDataBaseFixture {
protected:
    void SetUp() override {
        EventDataBaseFixture::SetUp();
        model = XelEngine::createComponent<CCharacterModelComponent>(false, &hub, CStringHash("body"));
    }
    void TearDown() override {
        delete model;
        EventDataBaseFixture::TearDown();
    }
    // Loads a table with one Sticker row built from the arguments and returns an event on it. The
    // test sends each event before it makes the next.
    sEvent sticker(const char* part, const char* alpha, const char* frame) {
        const std::vector<std::string> cells{"0",     "0", "",    part, "BOOL",  "",      "1", "",    "alpha",
                                             "FLOAT", "",  alpha, "",   "frame", "FLOAT", "",  frame, ""};
        loadEvents(CsvTextWriter().table(definitionColumns(3)).row("Sticker", cells).build());
        return sEvent(&events, "Sticker", nullptr);
    }

    CEvent hub;
    CCharacterModelComponent* model = nullptr;
};

TEST_F(StickerTest, SetAtOnceOrTweenedOverTheFrames) {
    sEvent face = sticker("face", "1", "0");
    hub.Send(CHashWrap("RenderSticker"), &face);
    EXPECT_EQ(model->stickerAmount.Get(), 0.0f); // another part's sticker

    sEvent now = sticker("body", "0.5", "0");
    hub.Send(CHashWrap("RenderSticker"), &now);
    EXPECT_EQ(model->stickerAmount.Get(), 0.5f);

    sEvent slow = sticker("body", "1", "10");
    // Back to 0 first, so that ten frames to 1 make steps of 0.1; the amount was left at 0.5
    // above.
    model->stickerAmount.Set(0.0f, false, true);
    hub.Send(CHashWrap("RenderSticker"), &slow);
    auto tweens = model->collectComponents<CTransAmountComponent>("ComponentBase");
    ASSERT_EQ(tweens.size(), 1u);
    tweens[0]->update(1.0f);
    EXPECT_NEAR(model->stickerAmount.Get(), 0.1f, 1e-6f);
    // Nine more updates complete the ten frames, and the tween then deletes itself through the
    // manager.
    for (int i = 0; i < 9; ++i) {
        tweens[0]->update(1.0f);
    }
    EXPECT_NEAR(model->stickerAmount.Get(), 1.0f, 1e-6f);
    EXPECT_TRUE(manager->isDeleted(tweens[0]));
}

} // namespace
