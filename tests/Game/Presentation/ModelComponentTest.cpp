/*
 * Checks how character models react to events on their hub: rim and target blinks, death
 * dissolves, alpha fades, shown colours, model swaps and body shake. Most tests make a model on
 * the fixture's hub, send it events, step the helper components by hand and read the fields they
 * write. Drawing is observed through two hooks, one for shader constants and one for the engine's
 * draw, which log into shared lists so that their order can be compared. Values written during an
 * update reach the draw side only with a sync, so tests sync before they draw.
 */
#include "Game/Presentation/ModelComponent.h"
#include "Game/Camera/CameraZoom.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/ObjectParts.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Game/Presentation/Physics/ModelAffector.h"
#include "Game/Presentation/TransAlphaComponent.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Colour = std::array<float, 4>;

// The values are copied, because the pointer handed to the hook need not outlive the call.
struct ConstantWrite {
    std::uint32_t name;
    std::vector<float> values;
};
std::vector<ConstantWrite> g_writes;
std::vector<std::string> g_calls;

void recordConstant(std::int32_t type, std::uint32_t name, const void* values, std::uint32_t count) {
    const auto* floats = static_cast<const float*>(values);
    // For the four-float type the count does not give the number of floats, so 4 is used; for
    // other types the count is the number of floats to read.
    const std::uint32_t n = type == Xellib::ConstantEngine::kFloat4 ? 4 : count;
    g_writes.push_back({name, std::vector<float>(floats, floats + n)});
    // Turns the constant's name hash into a short label, so that call orders can be compared as
    // readable strings.
    g_calls.push_back(name == Xellib::hashName("VertexColorMask")    ? "mask"
                      : name == Xellib::hashName("ColorScale")       ? "colour"
                      : name == Xellib::hashName("ProgramSkinParam") ? "skin"
                      : name == Xellib::hashName("ProgramRimParam")  ? "rim"
                                                                     : "other");
}

void recordDraw(CModelComponent*, Xellib::Camera*, int layer, bool) {
    g_calls.push_back("draw" + std::to_string(layer));
}

void throwingDraw(CModelComponent*, Xellib::Camera*, int, bool) {
    // Logged before the throw, so the list shows where in the draw the failure fell.
    g_calls.push_back("throw");
    throw std::runtime_error("draw failed");
}

// Fixture that owns the models made through make and the hub they listen on. It installs both
// recording hooks anew for every test, so a test may replace the draw hook without disturbing the
// next one.
class ModelComponentTest : public ModelTest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        g_writes.clear();
        g_calls.clear();
        SetModelConstantWriterForTesting(&recordConstant);
        CModelComponent::SetEngineDrawForTesting(&recordDraw);
    }
    void TearDown() override {
        // Later models go first, and all of them go before the base fixture takes down what they
        // live in.
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            delete *it;
        }
        created.clear();
        ModelFixture::TearDown();
    }
    template <typename T = CModelComponent> T* make(const char* name = "body", IEvent* owner = nullptr) {
        // The owner defaults to the fixture's hub, which is why send reaches the model without
        // further wiring. The model is entered in the created list and must not be deleted by the
        // test.
        T* model = XelEngine::createComponent<T>(false, owner != nullptr ? owner : &hub, CStringHash(name));
        created.push_back(model);
        return model;
    }
    void send(const char* event, void* data = nullptr) { hub.Send(CHashWrap(event), data); }
    // Counts the named events on the hub.
    void watch(const char* event) {
        // The comma operator counts the event and then returns false. The map is keyed by the
        // text, so the counts can be looked up with any equal string.
        hub.Bind(CHashWrap(event), [this, event](void*) { return ++seen[event], false; });
    }

    CEvent hub;
    std::map<std::string, int> seen;
};

TEST(OverwriteShadowMap, FlagsAndCode) {
    struct Case {
        std::uint32_t in;
        // Every result has 0x10001 set. Input bit 0x2 adds 0x6, bit 0x8 adds 0x18 and bit 0x400
        // adds 0x7E0, so 0x402 gives 0x10001 + 0x6 + 0x7E0 = 0x107E7.
        std::uint32_t out;
    } cases[] = {{0x402, 0x107E7}, {0x2, 0x10007},   {0x400, 0x107E1},
                 {0, 0x10001},     {0x40A, 0x107FF}, {0x8, 0x10019}};
    for (const Case& c : cases) {
        // Rewriting changes both variables in place, so they are set afresh for each case.
        std::uint32_t code = Xellib::shaderCode("SKN0");
        std::uint32_t flags = c.in;
        OverwriteShadowMap::shared().rewrite(code, flags);
        EXPECT_EQ(code, Xellib::shaderCode("SM00"));
        EXPECT_EQ(flags, c.out) << std::hex << c.in;
    }
    std::uint32_t code = Xellib::shaderCode("SKN0");
    std::uint32_t flags = 0x402;
    // The plain shadow variant keeps the shader code and only adds the bit 0x10000000 to the
    // flags.
    OverwriteShadow::shared().rewrite(code, flags);
    EXPECT_EQ(code, Xellib::shaderCode("SKN0"));
    EXPECT_EQ(flags, 0x10000402u);
}

TEST_F(ModelComponentTest, RimFollowsTheLatestSettingAndDeathDropsThemAll) {
    CModelComponent* model = make();
    send("StartStun");
    ASSERT_NE(model->rimBlink, nullptr);
    EXPECT_TRUE(model->rimBlink->setting.wave);
    send("BreakBalance");
    EXPECT_EQ(model->rimBlink->setting.colour, (Colour{1, 1, 0, 0}));
    EXPECT_FLOAT_EQ(model->rimBlink->period, 30.0f);
    send("RecoveryBalance");
    EXPECT_EQ(model->rimBlink->setting.colour, (Colour{1, 1, 1, 0}));
    // The period is multiplied again on every refresh.
    EXPECT_FLOAT_EQ(model->rimBlink->period, 30.0f);
    // Kept because death clears the model's pointer, while the test still has to ask the manager
    // about the old component.
    CRimBlinkComponent* rim = model->rimBlink;
    send("Dead");
    EXPECT_EQ(model->rimBlink, nullptr);
    EXPECT_TRUE(manager->isDeleted(rim));
    EXPECT_EQ(model->rimSettings.Top(), nullptr);
    // Reviving brings no earlier rim back, as death emptied the settings. Only a new request, such
    // as the aura below, starts one.
    send("Revive");
    EXPECT_EQ(model->rimBlink, nullptr);
    send("StartAuraBlue");
    ASSERT_NE(model->rimBlink, nullptr);
    EXPECT_EQ(model->rimBlink->setting.colour, (Colour{0, 0, 1, 0}));
}

TEST_F(ModelComponentTest, RimAndFlashValuesOverTheirPeriod) {
    const auto rimAt = [](bool wave, float frames) {
        CRimBlinkComponent rim;
        rim.setting.wave = wave;
        // Subtracting half a frame keeps the float comparison clear of the boundary, so exactly
        // the given number of one-frame updates runs: 15 gives t = 0 to 14.
        for (float t = 0.0f; t < frames - 0.5f; t += 1.0f) {
            rim.update(1.0f);
        }
        return rim.onColor[3];
    };
    // Without the wave the values match 2 - sin(pi * t / 60): 2 - 0.7071068 at frame 15, 1 at
    // frame 30 and 2 again at frame 60.
    EXPECT_NEAR(rimAt(false, 15), 1.2928932f, 1e-5f);
    EXPECT_NEAR(rimAt(false, 30), 1.0f, 1e-5f);
    EXPECT_NEAR(rimAt(false, 60), 2.0f, 1e-5f);
    // With the wave the second half of the period stays at 2 instead of rising back from 1.
    for (float frame : {30.0f, 45.0f, 59.0f}) {
        EXPECT_NEAR(rimAt(true, frame), 2.0f, 1e-5f) << frame;
    }
    CModelComponent* model = make();
    CLightBlinkComponent flash(model);
    flash.update(30.0f);
    EXPECT_NEAR(flash.onColor[3], 1.0f, 1e-6f);
    // Detaches the flash from the model before this stack-built component goes out of scope.
    flash.target = nullptr;
}

TEST_F(ModelComponentTest, TargetFlashLastsOneUpdateAfterEachRequest) {
    CModelComponent* model = make();
    watch("StartBeingTargeted");
    watch("EndBeingTargeted");
    send("BeingTargeted");
    // The event only leaves a request; the next update acts on it, creates the blink and announces
    // the start.
    EXPECT_EQ(model->targetBlink, nullptr);
    model->update(1.0f);
    ASSERT_NE(model->targetBlink, nullptr);
    EXPECT_EQ(seen["StartBeingTargeted"], 1);
    model->targetBlink->update(30.0f);
    // The sync carries the blink's colour over into the model.
    model->sync();
    EXPECT_NEAR(model->blinkColor[3], 1.0f, 1e-6f);
    // No new request has come since the last update, so this one ends the flash. To keep it
    // running, BeingTargeted has to be sent before every update.
    model->update(1.0f);
    EXPECT_EQ(model->targetBlink, nullptr);
    EXPECT_EQ(seen["EndBeingTargeted"], 1);
    manager->deleteQueued();
    // Once the blink is really deleted, the model's blink colour is back at neutral white.
    EXPECT_EQ(model->blinkColor, (Colour{1, 1, 1, 1}));
}

TEST_F(ModelComponentTest, DieDissolveTimesAndBerserkSpeed) {
    CModelComponent* model = make();
    send("StartDeadFadeOut");
    // The fade-out is ignored until the dissolve has been enabled.
    EXPECT_EQ(model->dieDissolve, nullptr);
    send("EnableDieDissolve");
    struct Case {
        // The berserk flag of the last hit makes the whole course run 2.5 times as fast, so every
        // step below is divided by that factor. The 75 frames become 30, for example.
        bool berserk;
        float scale;
    } cases[] = {{false, 1.0f}, {true, 2.5f}};
    for (const Case& c : cases) {
        HitRecord hit;
        hit.berserk = c.berserk ? 1 : 0;
        send("UpdateDamage", &hit);
        send("StartDeadFadeOut");
        CDieDissolveComponent* dissolve = model->dieDissolve;
        ASSERT_NE(dissolve, nullptr);
        // In unscaled frames the darkening is half done at 15. The dissolve values fit a start at
        // frame 60 and a length of 60: (90 - 60) / 60 = 0.5 and (119.4 - 60) / 60 = 0.99, where
        // the value then stays.
        dissolve->update(15.0f / c.scale);
        EXPECT_NEAR(dissolve->onColor[3], 0.5f, 1e-5f);
        EXPECT_EQ(dissolve->dissolveValue, 0.0f);
        dissolve->update(75.0f / c.scale);
        EXPECT_NEAR(dissolve->dissolveValue, 0.5f, 1e-5f);
        dissolve->update(29.4f / c.scale);
        EXPECT_NEAR(dissolve->dissolveValue, 0.99f, 1e-5f);
        dissolve->update(10.0f);
        EXPECT_FLOAT_EQ(dissolve->dissolveValue, 0.99f);
    }
}

TEST_F(ModelComponentTest, DrawSetsTheLooksAroundTheEngineDraw) {
    CModelComponent* model = make();
    model->vertexColorMask[4] = 1.0f;
    model->skinRate = 0.25f;
    send("StartStun");
    model->rimBlink->update(15.0f);
    send("EnableDieDissolve");
    send("StartDeadFadeOut");
    // Frame 90 is past the darkening and halfway through the dissolve, which gives the 0.5
    // expected in the skin constant below.
    model->dieDissolve->update(90.0f);
    model->sync();
    g_calls.clear();
    g_writes.clear();
    model->draw(&camera, 1, false);
    // The rim and the mask are written a second time after the engine's draw, so that these looks
    // do not leak into whatever is drawn next.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mask", "rim", "colour", "skin", "draw1", "rim", "mask"}));
    EXPECT_EQ(g_writes[0].values[4], 1.0f);
    EXPECT_NEAR(g_writes[3].values[0], 0.5f, 1e-5f); // dissolve
    EXPECT_EQ(g_writes[3].values[1], 0.25f);
    EXPECT_EQ(g_writes[3].values[2], 0.0f);
    // The closing mask is all zeros, 12 floats, although the model's own mask has a 1 at index 4.
    EXPECT_EQ(g_writes.back().values, std::vector<float>(12, 0.0f));

    // Past the darkening layer 0 draws nothing more, but the mask is still reset.
    g_calls.clear();
    model->draw(&camera, 0, false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mask", "mask"}));

    CModelComponent::SetEngineDrawForTesting(&throwingDraw);
    g_calls.clear();
    EXPECT_THROW(model->draw(&camera, 1, false), std::runtime_error);
    // The closing rim and mask writes happen even when the engine's draw throws, and the exception
    // still reaches the caller.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mask", "rim", "colour", "skin", "throw", "rim", "mask"}));

    CModelComponent::SetEngineDrawForTesting(&recordDraw);
    send("OffBeforeTeleportAction");
    model->sync();
    g_calls.clear();
    for (int layer : {0, 1, 5}) {
        model->draw(&camera, layer, false);
    }
    // A model switched off for the teleport writes no constants either, on none of the three
    // layers.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ModelComponentTest, FadesTweenTheAlphaAndClearTheirSlot) {
    CModelComponent* model = make();
    send("AlphaFadeOut");
    EXPECT_EQ(model->fadeAlpha.Get(), 1.0f);
    ASSERT_NE(model->alphaFade, nullptr);
    // A fade of 0.3 seconds takes 18 frames, so 9 of them bring the alpha from 1 to 0.5. The shown
    // colour's alpha follows within the same update.
    for (int i = 0; i < 9; ++i) {
        model->alphaFade->update(1.0f);
    }
    EXPECT_NEAR(model->fadeAlpha.Get(), 0.5f, 1e-5f);
    EXPECT_NEAR(model->shownColor[3], 0.5f, 1e-5f);
    // A second fade in the slot replaces the tween and goes on from the current value.
    CTransAlphaComponent* first = model->alphaFade;
    model->StartAlphaFade(model->alphaFade, model->fadeAlpha, 1.0f, 0.3f);
    EXPECT_TRUE(manager->isDeleted(first));
    EXPECT_NEAR(model->fadeAlpha.Get(), 0.5f, 1e-5f);
    model->alphaFade->update(1.0f);
    // The new tween covers the remaining 0.5 in 18 frames of its own, so its first frame adds 0.5
    // / 18.
    EXPECT_NEAR(model->fadeAlpha.Get(), 0.5f + 0.5f / 18.0f, 1e-5f);
    // A fade to where the amount already is starts nothing and leaves the running one.
    CTransAlphaComponent* running = model->alphaFade;
    model->StartAlphaFade(model->alphaFade, model->fadeAlpha, model->fadeAlpha.Get(), 0.3f);
    EXPECT_EQ(model->alphaFade, running);
    send("AlphaFadeIn"); // from 0 again, towards 1
    EXPECT_EQ(model->fadeAlpha.Get(), 0.0f);
    // The amount stands at 0 here, so a fade-out can run only because the event first puts it back
    // to 1.
    send("AlphaFadeOut");
    // The slot is cleared by the tween's last update, so the pointer is kept here to step it and
    // to ask about its deletion afterwards.
    CTransAlphaComponent* fade = model->alphaFade;
    for (int i = 0; i < 17; ++i) {
        fade->update(1.0f);
    }
    EXPECT_NE(model->alphaFade, nullptr);
    // The eighteenth update reaches 0 exactly, empties the slot and has the tween deleted. After
    // 17 the slot was still taken.
    fade->update(1.0f);
    EXPECT_EQ(model->fadeAlpha.Get(), 0.0f);
    EXPECT_EQ(model->alphaFade, nullptr);
    EXPECT_TRUE(manager->isDeleted(fade));
}

TEST_F(ModelComponentTest, NearCameraAlphaFollowsTheDistanceUnlessAZoomRuns) {
    manager->setLayerCamera(&camera, 1, false);
    CModelComponent* model = make();
    model->setLocalPosition({0.0f, 0.0f, camera.getPosition().z - 2.0f, 1.0f});
    send("EnableNearCameraAlpha");
    ASSERT_NE(model->nearCameraTimer, nullptr);
    const auto tick = [&] {
        // Six frames make the timer fire once and choose a new target. The fade it starts then
        // needs at most six frames, and the loop checks the slot each time because the fade clears
        // it on finishing.
        model->nearCameraTimer->update(6.0f);
        for (int i = 0; i < 6 && model->nearCameraFade != nullptr; ++i) {
            model->nearCameraFade->update(1.0f);
        }
    };
    tick();
    // At a distance of 2 the model fades to 0.25, and at 3, tested next, it is whole again.
    EXPECT_NEAR(model->nearCameraAlpha.Get(), 0.25f, 1e-5f);
    model->setLocalPosition({0.0f, 0.0f, camera.getPosition().z - 3.0f, 1.0f});
    tick();
    EXPECT_NEAR(model->nearCameraAlpha.Get(), 1.0f, 1e-5f);
    model->setLocalPosition({0.0f, 0.0f, camera.getPosition().z - 1.0f, 1.0f});
    // A running zoom of the game camera keeps every model whole; without the camera it counts for nothing.
    CGameCamera gameCamera;
    SetCurrentGameCamera(&gameCamera);
    EXPECT_EQ(model->NearCameraAlphaTarget(), 0.25f) << "the zoom is idle";
    CameraZoom::Start(CameraZoomParam{});
    EXPECT_EQ(model->NearCameraAlphaTarget(), 1.0f);
    // The zoom was started and not stopped, but without a current camera it is ignored. This also
    // drops the pointer to the local camera before that is destroyed.
    SetCurrentGameCamera(nullptr);
    EXPECT_EQ(model->NearCameraAlphaTarget(), 0.25f);
    model->setRender(false, false);
    // The distance check pauses while the model is not rendered and resumes with it; the timer
    // itself is kept.
    EXPECT_FALSE(model->nearCameraTimer->isActive());
    model->setRender(true, false);
    EXPECT_TRUE(model->nearCameraTimer->isActive());
    send("DisableNearCameraAlpha");
    EXPECT_EQ(model->nearCameraTimer, nullptr);
}

TEST_F(ModelComponentTest, ShownColourMovesTowardsThePostVolumeColour) {
    // Set before the model is made, because a new model starts out with the colour that is current
    // at that moment.
    SetModelColor({0.5f, 0.5f, 0.5f, 1.0f});
    CModelComponent* model = make();
    EXPECT_EQ(model->shownColor, (Colour{0.5f, 0.5f, 0.5f, 1.0f}));
    CPostVolumeSetting volume;
    volume.postEffect.settings.secondColour = {1.0f, 0.0f, 0.0f, 1.0f};
    send("StartPostVolume", &volume);
    model->update(1.0f);
    // One frame moves a channel by 0.025, a twentieth of the gap of 0.5: red goes up from 0.5 to
    // 0.525, green and blue go down to 0.475.
    EXPECT_NEAR(model->shownColor[0], 0.525f, 1e-6f);
    EXPECT_NEAR(model->shownColor[1], 0.475f, 1e-6f);
    send("EndPostVolume", &volume);
    // Ending the volume resets the target at once; the shown colour has to move back by further
    // updates.
    EXPECT_EQ(model->targetColor, (Colour{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST_F(ModelComponentTest, AddModelAddsOnlyForItsNameAndGatesThePhysics) {
    CModelComponent* unnamed = make("");
    AddModelRequest request;
    request.model = load({"root", "hair0", "hair1"}, 1);
    request.modelId = 3;
    send("AddModel", &request); // target hash 0
    // A request that names no target must not be taken by a model that has no name either.
    EXPECT_TRUE(unnamed->getVariants().empty());

    CModelComponent* model = make("body");
    request.targetName = CStringHash("body");
    send("AddModel", &request);
    EXPECT_EQ(model->getCurrentKey(), 3);
    request.modelId = 4;
    request.hasPhysics = true;
    send("AddModel", &request);
    std::vector<Physics::ModelAffector*> affectors =
        model->collectComponents<Physics::ModelAffector>("ModelAffector");
    ASSERT_EQ(affectors.size(), 1u);
    // The added model's soft body stays switched off until a swap to that model turns it on.
    EXPECT_FALSE(affectors[0]->isActive());
    send("SwapModel", &request);
    EXPECT_TRUE(affectors[0]->isActive()) << "the swap gates the soft body of the shown model";
    Physics::NormalizeRequest normalize{1, 3};
    send("PhysicsNormalize", &normalize);
    EXPECT_TRUE(affectors[0]->requestPending());

    // A second model with its own soft body: each swap leaves only the shown model's one running.
    AddModelRequest second = request;
    second.model = load({"root", "hair0", "hair1"}, 1);
    second.modelId = 5;
    send("AddModel", &second);
    affectors = model->collectComponents<Physics::ModelAffector>("ModelAffector");
    ASSERT_EQ(affectors.size(), 2u);
    // Returning to 4 at the end shows that a soft body stopped by an earlier swap is started
    // again.
    for (const std::uint32_t shown : {4u, 5u, 4u}) {
        request.modelId = shown;
        send("SwapModel", &request);
        EXPECT_EQ(model->getCurrentKey(), static_cast<std::int32_t>(shown));
        EXPECT_EQ(affectors[0]->isActive(), shown == 4) << shown;
        EXPECT_EQ(affectors[1]->isActive(), shown == 5) << shown;
    }
}

TEST_F(ModelComponentTest, CharacterModelDeadEffectsAndAppearance) {
    auto* model = make<CCharacterModelComponent>();
    // The order matters: a part's position in this list is also its index in the vertex colour
    // mask.
    const char* parts[] = {"RHead", "LHead", "RBody", "LBody", "RArm", "LArm", "RLeg", "LLeg"};
    std::vector<std::string> order;
    for (const char* part : parts) {
        const std::string name = std::string("Start") + part + "DeadEffect";
        hub.Bind(CHashWrap(name.c_str()), [&order, name](void*) { return order.push_back(name), false; });
    }
    // A mask of 1 at index 4 marks the right arm as gone, so its effect is left out below. The -1
    // at index 5 does not count as gone, and the left arm still sends its event.
    model->vertexColorMask[4] = 1.0f;
    model->vertexColorMask[5] = -1.0f;
    send("StartDeadEffect");
    EXPECT_EQ(order,
              (std::vector<std::string>{"StartRHeadDeadEffect", "StartLHeadDeadEffect",
                                        "StartRBodyDeadEffect", "StartLBodyDeadEffect", "StartLArmDeadEffect",
                                        "StartRLegDeadEffect", "StartLLegDeadEffect"}));
    EXPECT_STREQ(model->GetStickerPartName(), "body");

    // Stands in for a second character that receives the appearance, recording which events are
    // passed on to it.
    TPawn other(nullptr);
    std::vector<std::string> received;
    for (const char* event : {"StartHigh", "StartBerserk", "StartOverBerserk", "SetBloodRate"}) {
        other.Bind(CHashWrap(event), [&received, event](void*) { return received.push_back(event), false; });
    }
    send("StartOverBerserk");
    send("SyncAppearance", &other);
    // Only the state now in force is handed over. The blood rate goes along with the berserk state
    // but not with the stronger one.
    EXPECT_EQ(received, (std::vector<std::string>{"StartOverBerserk"}));
    received.clear();
    send("StartBerserk");
    send("SyncAppearance", &other);
    EXPECT_EQ(received, (std::vector<std::string>{"StartBerserk", "SetBloodRate"}));

    Xellib::Matrix44 base;
    // Calls the base version explicitly, which leaves out the shake. The translation is in the
    // fourth column, so x is m[0][3] and z is m[2][3].
    model->ComponentBase::getWorldMatrix(base);
    model->shakeOffset = {0.5f, 0.0f, -0.25f, 0.0f};
    Xellib::Matrix44 shaken;
    model->getWorldMatrix(shaken);
    EXPECT_FLOAT_EQ(shaken.m[0][3], base.m[0][3] + 0.5f);
    EXPECT_FLOAT_EQ(shaken.m[2][3], base.m[2][3] - 0.25f);
}

// What the draw side shakes a character's model by: its world matrix's x beyond the unshaken one.
std::vector<float> g_drawnShakeX;

void recordDrawnShake(CModelComponent* model, Xellib::Camera*, int, bool) {
    Xellib::Matrix44 shaken;
    Xellib::Matrix44 base;
    // Both matrices are read inside the draw, since the shake that counts is the one seen at that
    // moment.
    model->getWorldMatrix(shaken);
    model->ComponentBase::getWorldMatrix(base);
    g_drawnShakeX.push_back(shaken.m[0][3] - base.m[0][3]);
}

// The character writes its body shake in its update, into its model and the parts attached to it, while
// the draw side draws the frame before: the draw shakes each by the offset the last sync copied.
TEST_F(ModelComponentTest, TheDrawSideShakesByTheOffsetTheLastSyncCopied) {
    EngineTest::KindFramework framework;
    CModelComponent::SetEngineDrawForTesting(&recordDrawnShake);
    // Runs one step under the given thread kind and sets the kind back to 0 afterwards: 1 goes
    // with the update, 3 with the sync. The sync step also copies the sync variables, which have a
    // manager of their own.
    const auto phase = [this](int kind, bool update) {
        EngineTest::KindFramework::t_kind = kind;
        if (update) {
            manager->update(1.0f);
        } else {
            manager->sync();
            XelEngine::SyncVariableManager::getInstance()->sync();
        }
        EngineTest::KindFramework::t_kind = 0;
    };
    // These two are not entered in the created list; they are deleted through the root they are
    // attached to.
    auto* body = XelEngine::createComponent<CCharacterModelComponent>(true, &hub, CStringHash("body"));
    auto* part = XelEngine::createComponent<CPartsComponent>(true, &hub, CStringHash("weapon"));
    const struct {
        const char* name;
        CModelComponent* model;
        Xellib::Vector4* offset;
    } cases[] = {{"the body", body, &body->shakeOffset}, {"a part", part, &part->offset}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_drawnShakeX.clear();
        c.model->setDrawLayer(2, true);
        XelEngine::GameObject* root = XelEngine::createComponent<XelEngine::GameObject>(false);
        root->attachChild(c.model);
        root->requestStart(true);
        // A first round runs with the root started and no shake written yet.
        phase(1, true);
        phase(3, false);
        *c.offset = {0.5f, 0.0f, 0.0f, 0.0f};
        phase(1, true);
        // This sync copies the 0.5. The 9 written next has had no sync when the layer is drawn, so
        // it must not show.
        phase(3, false);
        *c.offset = {9.0f, 0.0f, 0.0f, 0.0f}; // the next update's
        EngineTest::KindFramework::t_kind = 2;
        manager->draw(2);
        EngineTest::KindFramework::t_kind = 0;
        ASSERT_EQ(g_drawnShakeX.size(), 1u);
        EXPECT_FLOAT_EQ(g_drawnShakeX[0], 0.5f);
        // Takes the attached model along, and the sync after it finishes the deletion before the
        // next case builds its own root.
        manager->deleteComponent(root);
        phase(3, false);
    }
}

TEST(DeathTiming, QuickRollShortensAgainOnEveryRoll) {
    DeathTiming timing{0.0f, 2.0f, 4.0f, 1.0f, 2.0f, 3.0f};
    timing.Roll(true);
    // A quick roll sets the delay to 0.2 and multiplies the lead and the length by 0.4: 1 becomes
    // 0.4 and 2 becomes 0.8. A second roll starts from the shortened lead, 0.4 * 0.4 = 0.16, while
    // the time after the effect stays at 3.
    EXPECT_FLOAT_EQ(timing.delay, 0.2f);
    EXPECT_FLOAT_EQ(timing.effectLead, 0.4f);
    EXPECT_FLOAT_EQ(timing.effectLength, 0.8f);
    timing.Roll(true);
    EXPECT_FLOAT_EQ(timing.effectLead, 0.16f);
    EXPECT_FLOAT_EQ(timing.afterEffect, 3.0f);
    // Seeded so that the roll can be predicted: the first number after seed 1 is 41, used as 41
    // thousandths of the range from 2 to 4, so the delay is 2 + 0.041 * 2 = 2.082.
    Crt::srand(1);
    timing.Roll(false);
    EXPECT_FLOAT_EQ(timing.delay, 2.0f + 0.041f * 2.0f);
}

} // namespace
