/*
 * Drives the pawn parts that hold an effect, a sound, a decal or an aura, and checks when each
 * part ends and what it leaves behind. Parts are child tasks of the pawn, while the effect, sound
 * and decal objects live in the component manager, so a part and its object can end at different
 * times. Sound requests go to a hook that logs them in a shared list and hands back a bare
 * component. The hook is global, so it is installed before each test and removed after it.
 */
#include "Game/Pawn/EffectParts.h"

#include "Common/NameHashConstants.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Presentation/DecalComponents.h"
#include "Game/Presentation/EffectTextures.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/BootDataTree.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;

struct SoundPlay {
    std::string cue;
    std::string track;
    XelEngine::Component::IAudioEndListener* listener;
    ComponentBase* component;
};
// Filled by recordPlay in the order of the calls, so g_plays[0] belongs to the sound part created
// first. The pointers are only for comparing and passing on; the list owns nothing.
std::vector<SoundPlay> g_plays;

ComponentBase* recordPlay(const char* cue, const char* track,
                          XelEngine::Component::IAudioEndListener* listener, bool) {
    ComponentBase* component = nullptr;
    // The component is a real one from the current manager, because the part names it and keeps
    // it. A component manager must therefore be set before a sound part is created.
    XelEngine::createComponentBase(XelEngine::getComponentManager(), component, false);
    g_plays.push_back({cue, track, listener, component});
    return component;
}

class EffectPartsTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        g_plays.clear();
        SoundManager::SetEngineAudioHooks({.createAudioPlay = &recordPlay});
    }
    void TearDown() override {
        SoundManager::SetEngineAudioHooks({});
        PawnPartFixture::TearDown();
    }
    // One frame: the task walk, then the engine's update and sync.
    void engineFrame() {
        frames(1);
        manager->update(1.0f);
        manager->sync();
    }
    // Looks only at the direct children and returns the first match in sibling order. Null means
    // that no part of that type is left, which is how the tests see that a part has ended.
    template <typename Part> Part* findPart() {
        for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
            if (auto* part = dynamic_cast<Part*>(t)) {
                return part;
            }
        }
        return nullptr;
    }
    // The hash is a local, so its address is good only until Send returns; a handler has to
    // compare the name during the call.
    void finish(const char* name) {
        CStringHash part(name);
        pawn->Send(NameHashConstants::Finish, &part);
    }
};

TEST_F(EffectPartsTest, AnEffectPartEndsAfterItsEffectHasStartedAndStopped) {
    CEffectSetting setting;
    setting.request.name = "Ef_Test";
    TEffect* effect = CreateEffectPart(pawn, CStringHash("fx"), setting, 7);
    XelEngine::EffectObject* object = effect->GetEffect();
    ASSERT_NE(object, nullptr);
    // The engine must not delete the effect by itself when it runs out, since the part still holds
    // the pointer.
    EXPECT_EQ(object->request().deleteWhenEnded, 0);
    // These frames are asked for without a manager update, unlike engineFrame, so the part has
    // only its own task walk to act on.
    frames(2);
    // Playing: the part waits for the stop.
    EXPECT_TRUE(object->isActive());
    EXPECT_NE(findPart<TEffect>(), nullptr);
    // The engine starts it, and its effect (which has no data) runs out at the sync.
    for (int i = 0; i < 4; ++i) {
        engineFrame();
    }
    EXPECT_EQ(findPart<TEffect>(), nullptr);
    // Ending the part does not free the object at once; the queue has to be worked off first. The
    // pointer is then used only as a key for the lookup.
    manager->deleteQueued();
    EXPECT_FALSE(manager->isRegistered(object));
}

TEST_F(EffectPartsTest, AKeptEffectWaitsForAFinishNamingIt) {
    CEffectSetting setting;
    setting.request.name = "Ef_Test";
    setting.request.loop = 1;
    setting.keepAlive = 1;
    TEffect* effect = CreateEffectPart(pawn, CStringHash("aura_fx"), setting, 7);
    for (int i = 0; i < 4; ++i) {
        engineFrame();
    }
    // The test above, which sets neither loop nor keepAlive, loses its part within the same four
    // frames.
    EXPECT_EQ(findPart<TEffect>(), effect);
    finish("other");
    for (int i = 0; i < 4; ++i) {
        engineFrame();
    }
    EXPECT_EQ(findPart<TEffect>(), effect);
    EXPECT_EQ(effect->GetEffect()->stopRequest().requested, 0);
    finish("aura_fx");
    // The stop is requested inside Send itself, before any frame runs. The part stays until later
    // frames have carried the stop out.
    EXPECT_EQ(effect->GetEffect()->stopRequest().requested, 1);
    for (int i = 0; i < 4; ++i) {
        engineFrame();
    }
    EXPECT_EQ(findPart<TEffect>(), nullptr);
}

TEST_F(EffectPartsTest, SoundsPlayPositionalOnlyWhenBoundUnderAnotherPart) {
    struct Case {
        const char* child;
        const char* parent;
        const char* track;
    };
    // The positional track needs a child bound under a different part: "se" under "body" plays on
    // "engine_se", but "se" under "se" falls back to "engine_se_2d".
    const Case cases[] = {{"se", "body", "engine_se"},
                          {"se", "se", "engine_se_2d"},
                          {"se", "", "engine_se_2d"},
                          {"", "body", "engine_se_2d"}};
    for (const Case& c : cases) {
        g_plays.clear();
        CSoundSetting setting;
        setting.cue = "se_step";
        setting.bind.childName = CStringHash(c.child);
        setting.bind.parentName = CStringHash(c.parent);
        CreateSoundPart(pawn, CStringHash("se"), setting);
        ASSERT_EQ(g_plays.size(), 1u) << c.child << "/" << c.parent;
        EXPECT_EQ(g_plays[0].track, c.track) << c.child << "/" << c.parent;
        EXPECT_EQ(g_plays[0].cue, "se_step");
        // One listener serves every sound, so an end is matched to its part by the component and
        // not by the listener.
        EXPECT_EQ(g_plays[0].listener, &CSoundEnd::Shared());
        // recordPlay gives no name, so the cue name seen here was set on the component after the
        // hook returned.
        EXPECT_EQ(g_plays[0].component->getUniqueName(), "se_step");
    }
}

TEST_F(EffectPartsTest, ASoundPartEndsWhenItsSoundEndsOrAFinishNamesIt) {
    CSoundSetting setting;
    setting.cue = "se_loop";
    // Creation order matters: "a" makes the first entry of g_plays, and that entry is used below
    // to end this sound.
    auto* ended = static_cast<TSound*>(CreateSoundPart(pawn, CStringHash("a"), setting));
    auto* finished = static_cast<TSound*>(CreateSoundPart(pawn, CStringHash("b"), setting));
    frames(3);
    EXPECT_EQ(ended->state(), Xellib::Task::Running);
    ASSERT_NE(ended->GetMarker(), nullptr);
    finish("c");
    frames(1);
    EXPECT_EQ(finished->state(), Xellib::Task::Running);

    // The sound's end clears the marker and asks to keep the component; the part then ends.
    EXPECT_TRUE(CSoundEnd::ClearPlaying(g_plays[0].component));
    EXPECT_FALSE(CSoundEnd::ClearPlaying(nullptr));
    // "a" now ends through its cleared marker and "b" through its name, so one frame has to remove
    // both.
    finish("b");
    frames(1);
    EXPECT_EQ(findPart<TSound>(), nullptr);
}

TEST_F(EffectPartsTest, ATouchStatueSoundStillPlayingMakesNoSecondSound) {
    CSoundSetting setting;
    setting.cue = "sys_touch_statue";
    CreateSoundPart(pawn, CStringHash("first"), setting);
    // The cue is still playing from the first part, so the hook is not called again. The second
    // part is finished from the start and has no component, which callers of GetComponent must
    // allow for.
    auto* second = static_cast<TSound*>(CreateSoundPart(pawn, CStringHash("second"), setting));
    EXPECT_EQ(g_plays.size(), 1u);
    EXPECT_TRUE(second->IsFinished());
    EXPECT_EQ(second->GetComponent(), nullptr);
    frames(1);
    ASSERT_NE(findPart<TSound>(), nullptr);
    EXPECT_STREQ(findPart<TSound>()->GetPartName().GetString(), "first");
}

TEST_F(EffectPartsTest, ADecalIsLeftToTheWorldWithItsColourAndLifetime) {
    CFileCatalog catalog;
    ASSERT_TRUE(TestSupport::loadEffectTexturePack(catalog));
    LoadEffectTextures(&catalog);
    struct Case {
        float lifetime;
        std::uint8_t white;
        bool timed;
        float red;
    };
    // Without a lifetime the decal does not fade and keeps the red of 0.25 from the setting; with
    // white set, the red becomes 1.0 whatever the colour says.
    const Case cases[] = {{0.0f, 0, false, 0.25f}, {2.0f, 1, true, 1.0f}};
    for (const Case& c : cases) {
        CDecalSetting setting;
        setting.random = 1;
        setting.lifetime = c.lifetime;
        setting.white = c.white;
        setting.colour = Xellib::Vector4{0.25f, 0.5f, 0.75f, 1.0f};
        CFieldDecalComponent* decal = MakeDecal(setting, nullptr);
        ASSERT_NE(decal, nullptr);
        // The fourth colour component is still 0 although the setting asks for 1: MakeDecal does
        // not yet apply the whole colour.
        EXPECT_EQ(decal->ownColor[3], 0.0f);
        auto* part = AttachPart<TDecal>(pawn, CStringHash("decal"), setting, decal);
        EXPECT_EQ(part->GetComponent(), decal);
        frames(2);
        EXPECT_EQ(findPart<TDecal>(), nullptr);
        // The part is gone by now, so the decal must be known to be registered before it is read
        // through the pointer.
        ASSERT_TRUE(manager->isRegistered(decal));
        EXPECT_EQ(decal->getParent(), nullptr);
        EXPECT_TRUE(decal->isActive());
        EXPECT_EQ(decal->lifeTime, c.lifetime);
        EXPECT_EQ(decal->fade, c.timed);
        EXPECT_FLOAT_EQ(decal->ownColor[0], c.red);
        if (!c.timed) {
            ClearDecalComponents(); // parentless: deleted
            EXPECT_TRUE(manager->isDeleted(decal));
            continue;
        }
        // Two seconds of component frames, then it is gone.
        const auto componentFrames = [this](int count) {
            for (int i = 0; i < count; ++i) {
                manager->update(1.0f);
            }
        };
        // An update of 1.0 is a sixtieth of a second, so two seconds are 120 updates: 100 fall
        // short of the lifetime and 130 go past it.
        componentFrames(100);
        EXPECT_FALSE(manager->isDeleted(decal));
        componentFrames(30);
        EXPECT_TRUE(manager->isDeleted(decal));
    }
    // Without a texture pack there is no named decal.
    CDecalSetting named;
    named.textureName = CHashWrap("blood_a");
    EXPECT_EQ(MakeDecal(named, nullptr), nullptr);
    // The textures are released while the local catalog they were loaded from still exists.
    ReleaseEffectTextures();
}

TEST_F(EffectPartsTest, AnAuraStartsOnceAndReportsTheDefeatToItsKiller) {
    CAuraSetting setting;
    setting.text = CStringHash("KillRedBlack03");
    setting.meleeScale = 2.0f;
    setting.defenseScale = 0.5f;
    AttachPart<TAura>(pawn, CStringHash("aura"), setting);
    const auto kind = [this] {
        // Starting from -1 tells an event that nobody answered from the answer 0, which means no
        // aura has started.
        std::int32_t answer = -1;
        pawn->Send(NameHashConstants::GetAura, &answer);
        return answer;
    };
    EXPECT_EQ(kind(), 0);
    // The first start wins: blue and fire come too late, and the kind stays 1.
    pawn->Send(NameHashConstants::StartAuraRedBlack, nullptr);
    pawn->Send(NameHashConstants::StartAuraBlue, nullptr);
    pawn->Send(NameHashConstants::StartAuraFire, nullptr);
    EXPECT_EQ(kind(), 1);
    // A running red-black aura leaves the blend at 3 although meleeScale is 2; the scales take
    // effect in the fire test below.
    float melee = 3.0f;
    pawn->Send(CHashWrap("BlendMasterMeleeScale"), &melee);
    EXPECT_FLOAT_EQ(melee, 3.0f);
    // "TryAuraFire" does nothing on an aura pawn and is gone afterwards.
    pawn->Send(NameHashConstants::TryAuraFire, nullptr);
    EXPECT_EQ(kind(), 1);

    auto& ends = watch("EndAuraRedBlack", [](void*) { return std::string("end"); });
    CEvent killerHub;
    CEvent killerEvent;
    killerHub.AddChild(&killerEvent);
    std::vector<std::string> reports;
    // The handler sits on the parent of the attacker's event, so the report has to get from the
    // attacker to its parent. Its data is the text of the aura setting.
    killerHub.Bind(CHashWrap("DefeatRedBlackEnemy"), [&](void* data) {
        reports.push_back(static_cast<const CStringHash*>(data)->GetString());
        return false;
    });
    pawn->Send(NameHashConstants::Dead, nullptr);
    EXPECT_EQ(ends.size(), 1u);
    AttackInfo hit;
    hit.attacker = &killerEvent;
    pawn->Send(NameHashConstants::HitResult, &hit);
    // The second hit must add nothing: a defeat is reported once.
    pawn->Send(NameHashConstants::HitResult, &hit);
    EXPECT_EQ(reports, std::vector<std::string>{"KillRedBlack03"});
}

TEST_F(EffectPartsTest, AFireAuraScalesTheMasterBlendsAndTryAuraFireStartsItOnce) {
    CAuraSetting setting;
    setting.meleeScale = 2.0f;
    setting.defenseScale = 0.5f;
    AttachPart<TAura>(pawn, CStringHash("aura"), setting);
    auto& fires = watch("StartAuraFire", [](void*) { return std::string("fire"); });
    // No aura has started yet, so the first try raises StartAuraFire on the pawn; the second finds
    // the aura running and does nothing.
    pawn->Send(NameHashConstants::TryAuraFire, nullptr);
    pawn->Send(NameHashConstants::TryAuraFire, nullptr);
    EXPECT_EQ(fires.size(), 1u);
    float melee = 3.0f;
    float defense = 3.0f;
    pawn->Send(CHashWrap("BlendMasterMeleeScale"), &melee);
    pawn->Send(CHashWrap("BlendMasterDefenseScale"), &defense);
    // Each scale multiplies the value passed in: 3 * 2 = 6 for melee and 3 * 0.5 = 1.5 for
    // defense.
    EXPECT_FLOAT_EQ(melee, 6.0f);
    EXPECT_FLOAT_EQ(defense, 1.5f);
    std::int32_t answer = 0;
    pawn->Send(NameHashConstants::GetAura, &answer);
    EXPECT_EQ(answer, 3);
}

} // namespace
