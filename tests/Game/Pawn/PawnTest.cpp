/*
 * Checks a single pawn through its events: methods such as SetTrans or IsDamaged send a block to
 * handlers bound on the pawn, and the answers come back in that block. The fixture creates one
 * pawn under a recording stage, and the tests bind their own handlers to capture or answer what
 * the pawn sends. Handlers run inside Send, so most results can be checked at once; only task
 * states, update counts and removal need a frame.
 */
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/EffectParts.h"

#include "Common/StartSettingsReader.h"
#include "Game/Character/BindChildSetting.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnIterator.h"
#include "Game/Presentation/ModelSetting.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Xellib::Vector4;

float oneFrame() {
    return 1.0f;
}

// A part that counts its update visits.
class CountingPart : public CTask {
public:
    // The first visit of a task lands here and is not counted; returning Running sends later
    // visits to update. After two frames the count is therefore 1.
    std::int32_t first() override { return Running; }
    std::int32_t update() override {
        ++updates;
        return Running;
    }
    int updates = 0;
};

// Holds copies of the vector and the name's hash, because the block carries only pointers into the
// sender's data.
struct SentVector {
    Vector4 value;
    std::uint32_t name;
};

class PawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        setTimerDeltaTimeSourceForTesting(&oneFrame);
        pawn = CreatePawnTask(&stage, nullptr);
    }
    void TearDown() override {
        // The pawn belongs to the stage's task tree and goes with the children, so tests don't
        // delete it themselves.
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
    }
    // One frame: the update walk, then the end-of-frame reap.
    void frame() {
        stage.updateTree();
        stage.reapTree();
    }
    // Compares addresses without reading the pawn, so it can be asked after the pawn is gone. It
    // relies on the pawn being the stage's first child.
    bool pawnAlive() const { return stage.firstChild() == pawn; }
    // Records every transform block sent under the event.
    std::vector<SentVector>& record(const char* event) {
        // References to map values stay valid when further keys are inserted, so the handler and
        // the caller can both hold this list while other events are recorded.
        auto& list = recorded[event];
        pawn->Bind(CHashWrap(event), [&list](void* data) {
            const auto* block = static_cast<const PawnTransformBlock*>(data);
            list.push_back({*static_cast<const Vector4*>(block->value), block->name->GetHash()});
            return false;
        });
        return list;
    }
    std::int32_t textureIndex() {
        // Starts at a value no test expects, so an unanswered query shows as 99 and can't pass for
        // the pawn's starting index of -1.
        std::int32_t index = 99;
        pawn->Send(CHashWrap("GetTextureIndex"), &index);
        return index;
    }

    TestSupport::RecordingTask stage;
    TPawn* pawn = nullptr;
    std::map<std::string, std::vector<SentVector>> recorded;
};

void expectPawnVector(const Vector4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

TEST_F(PawnTest, IsCreatedIdleUnderItsParentWithTheStartingValues) {
    EXPECT_EQ(pawn->parent(), &stage);
    EXPECT_EQ(pawn->priority(), 16);
    EXPECT_EQ(pawn->GetParent(), pawn); // its own hub
    EXPECT_EQ(pawn->GetNameHash().GetHash(), 0u);
    EXPECT_STREQ(pawn->GetName().c_str(), "");
    EXPECT_EQ(pawn->GetScript(), nullptr);
    EXPECT_EQ(pawn->GetController(), nullptr);
    EXPECT_EQ(pawn->materialId, 7u);
    EXPECT_EQ(textureIndex(), -1);
    frame();
    // The pawn settles into Idle on its first visit; from then on it works through events.
    EXPECT_EQ(pawn->state(), Xellib::Task::Idle);
}

TEST_F(PawnTest, TextureIndexEvents) {
    pawn->Send(CHashWrap("StartAuraRedBlack"), nullptr);
    EXPECT_EQ(textureIndex(), 3);
    std::int32_t seven = 7;
    pawn->Send(CHashWrap("SetTextureIndex"), &seven);
    EXPECT_EQ(textureIndex(), 7);
    // No count to pick from: the index stays.
    for (std::int32_t count : {0, -4}) {
        pawn->Send(CHashWrap("UpdateTextureIndex"), &count);
        EXPECT_EQ(textureIndex(), 7) << count;
    }
    std::int32_t one = 1;
    pawn->Send(CHashWrap("UpdateTextureIndex"), &one);
    // A count of 1 leaves index 0 as the one possible pick, so the result is exact. With a count
    // of 4 only the range 0 to 3 can be checked.
    EXPECT_EQ(textureIndex(), 0);
    std::int32_t four = 4;
    pawn->Send(CHashWrap("UpdateTextureIndex"), &four);
    EXPECT_GE(textureIndex(), 0);
    EXPECT_LT(textureIndex(), 4);
}

TEST_F(PawnTest, QueriesSendTheirBlocksToTheUnnamedPart) {
    auto& rotate = record("SetRotate");
    auto& scale = record("SetScale");
    auto& trans = record("SetTrans");
    pawn->SetRotateY(1.5f);
    pawn->SetRotate(Vector4{0.1f, 0.2f, 0.3f, 0.0f});
    pawn->SetScaleUniform(2.0f);
    pawn->SetScale(Vector4{1.0f, 2.0f, 3.0f, 0.0f});
    pawn->SetTrans(Vector4{4.0f, 5.0f, 6.0f, 1.0f});
    ASSERT_EQ(rotate.size(), 2u);
    // SetRotateY fills y and sends zeros elsewhere, so it replaces the whole rotation and doesn't
    // keep an earlier x or z.
    expectPawnVector(rotate[0].value, 0.0f, 1.5f, 0.0f, 0.0f);
    expectPawnVector(rotate[1].value, 0.1f, 0.2f, 0.3f, 0.0f);
    ASSERT_EQ(scale.size(), 2u);
    // The uniform scale goes into all four components, w included, whereas SetScale passes the
    // caller's w through unchanged.
    expectPawnVector(scale[0].value, 2.0f, 2.0f, 2.0f, 2.0f);
    expectPawnVector(scale[1].value, 1.0f, 2.0f, 3.0f, 0.0f);
    ASSERT_EQ(trans.size(), 1u);
    expectPawnVector(trans[0].value, 4.0f, 5.0f, 6.0f, 1.0f);
    for (const auto& sent : {rotate[0], scale[0], trans[0]}) {
        // A hash of 0 is the empty name, which addresses the unnamed part.
        EXPECT_EQ(sent.name, 0u);
    }

    Xellib::Matrix44 sentMatrix;
    pawn->Bind(CHashWrap("SetMatrix"), [&](void* data) {
        sentMatrix = *static_cast<const Xellib::Matrix44*>(static_cast<PawnTransformBlock*>(data)->value);
        return false;
    });
    Xellib::Matrix44 matrix = Xellib::Matrix44::identity();
    // One value off the diagonal makes the matrix differ from its transpose, so swapped rows and
    // columns would fail the byte comparison.
    matrix.m[0][3] = 9.0f;
    pawn->SetMatrix(matrix);
    EXPECT_EQ(std::memcmp(&sentMatrix, &matrix, sizeof(matrix)), 0);
}

TEST_F(PawnTest, UnansweredQueriesGiveZeros) {
    expectPawnVector(pawn->GetTrans(), 0, 0, 0, 0);
    expectPawnVector(pawn->GetRotate(), 0, 0, 0, 0);
    EXPECT_EQ(pawn->GetRotateY(), 0.0f);
    EXPECT_EQ(pawn->GetHealthRate(CStringHash("HP")), 0.0f);
    EXPECT_FALSE(pawn->IsAttacking());
    // Starts at a nonzero value to prove that IsDamaged writes 0 even when nobody answers, instead
    // of leaving the caller's variable alone.
    std::int32_t kind = 5;
    EXPECT_FALSE(pawn->IsDamaged(&kind));
    EXPECT_EQ(kind, 0);
}

TEST_F(PawnTest, AnsweredQueriesReturnTheAnswers) {
    pawn->Bind(CHashWrap("GetRotate"), [](void* data) {
        *static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value) =
            Vector4{0.0f, 0.75f, 0.0f, 0.0f};
        return false;
    });
    EXPECT_FLOAT_EQ(pawn->GetRotateY(), 0.75f);
    // The health part answers the rate and the maximum in the one block every sender uses.
    pawn->Bind(CHashWrap("GetHealthRate"), [](void* data) {
        auto* block = static_cast<HealthRateBlock*>(data);
        // Any other name leaves the block untouched, so the "Armor" query below returns the 0 the
        // block was sent with.
        if (block->name == CHashWrap("HP")) {
            block->rate = 0.25f;
            block->maximum = 400.0f;
        }
        return false;
    });
    EXPECT_FLOAT_EQ(pawn->GetHealthRate(CStringHash("HP")), 0.25f);
    EXPECT_EQ(pawn->GetHealthRate(CStringHash("Armor")), 0.0f);
    EXPECT_THROW(pawn->GetHpRate(), std::out_of_range); // no start settings
    CStartSettingsReader settings;
    // The global points at a local object, so it has to be cleared again before the test ends.
    CStartSettingsReader::SetGlobal(&settings);
    settings.ObtainGroup(CHashWrap("Root"));
    EXPECT_THROW(pawn->GetHpRate(), std::out_of_range); // no "HPName"
    settings.ObtainGroup(CHashWrap("Root")).texts[CHashWrap("HPName")] = "HP";
    // The rate is found in two steps: "HPName" in the "Root" group gives the name "HP", and the
    // health query under that name gives 0.25.
    EXPECT_FLOAT_EQ(pawn->GetHpRate(), 0.25f);
    CStartSettingsReader::SetGlobal(nullptr);
}

// The kind is 2 when the action name contains "Blow", even in the middle as in "xBlowx", and 1 for
// another name or no answer. An undamaged pawn gets 0 whatever its action is called, as the last
// case shows.
TEST_F(PawnTest, DamageKindFollowsTheActionName) {
    const struct {
        bool damaged;
        const char* action; // null: nobody answers "GetActionName"
        int kind;
    } cases[] = {{true, "xBlowx", 2},
                 {true, "Blow", 2},
                 {true, "Damage01", 1},
                 {true, nullptr, 1},
                 {false, "xBlowx", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action != nullptr ? c.action : "(none)");
        // Each case gets its own parent and pawn, so the case without a "GetActionName" handler
        // can't be answered by one bound earlier.
        TestSupport::RecordingTask parent;
        TPawn* p = CreatePawnTask(&parent, nullptr);
        std::string asked;
        p->Bind(CHashWrap("IsActionKind"), [&](void* data) {
            auto* block = static_cast<ActionKindBlock*>(data);
            asked = *block->kind;
            *block->answer = asked == "Damage" && c.damaged ? 1 : 0;
            return false;
        });
        if (c.action != nullptr) {
            p->Bind(CHashWrap("GetActionName"), [&](void* data) {
                *static_cast<const char**>(data) = c.action;
                return false;
            });
        }
        std::int32_t kind = -1;
        EXPECT_EQ(p->IsDamaged(&kind), c.damaged);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(asked, "Damage");
        // The kind is optional: a null pointer still gives the damaged answer.
        EXPECT_EQ(p->IsDamaged(nullptr), c.damaged);
        EXPECT_FALSE(p->IsAttacking());
        // The kind is matched as text, so a handler has to compare with exactly this spelling.
        EXPECT_EQ(asked, "Atack");
        parent.destroyChildren();
    }
}

TEST_F(PawnTest, DeactiveSuspendsTheSubtreeWhilePartsStillAnswer) {
    auto* part = new CountingPart;
    pawn->appendChild(part);
    int answered = 0;
    pawn->Bind(CHashWrap("Ping"), [&](void*) {
        ++answered;
        return false;
    });
    frame();
    EXPECT_EQ(part->updates, 0); // its first visit
    frame();
    EXPECT_EQ(part->updates, 1);

    pawn->Send(CHashWrap("Deactive"), nullptr);
    frame();
    frame();
    // Two frames pass without an update, because the update walk skips everything below a
    // suspended pawn.
    EXPECT_EQ(part->updates, 1);
    pawn->Send(CHashWrap("Ping"), nullptr);
    // Send calls the handlers directly and doesn't depend on the update walk, so suspension leaves
    // the answers intact.
    EXPECT_EQ(answered, 1);

    pawn->Send(CHashWrap("Active"), nullptr);
    frame();
    // The part resumes with update in the very next frame and doesn't go through first again,
    // hence 2.
    EXPECT_EQ(part->updates, 2);
}

TEST_F(PawnTest, DisappearActsOnceAndRemovesEvenASuspendedPawn) {
    int deactivations = 0;
    // Counts beside the pawn's own handling. The explicit "Deactive" makes 1, and the one
    // "Disappear" sends makes 2.
    pawn->Bind(CHashWrap("Deactive"), [&](void*) {
        ++deactivations;
        return false;
    });
    pawn->appendChild(new CountingPart);
    frame();
    pawn->Send(CHashWrap("Deactive"), nullptr);
    EXPECT_EQ(deactivations, 1);
    pawn->Send(CHashWrap("Disappear"), nullptr);
    pawn->Send(CHashWrap("Disappear"), nullptr);
    EXPECT_EQ(deactivations, 2); // the second "Disappear" found no handler
    // "Disappear" only marks the pawn for removal. It stays linked until the frame's reap, so
    // pointers to it hold until then.
    EXPECT_TRUE(pawnAlive());
    frame();
    EXPECT_EQ(stage.firstChild(), nullptr);
}

TEST_F(PawnTest, SystemEventHubIsAnsweredAndSetOnce) {
    CEvent system;
    TPawn* withHub = CreatePawnTask(&stage, &system);
    CEvent other;
    // A later hub is ignored, so the one given at creation remains the answer.
    withHub->SetSystemEventHub(&other);
    IEvent* answer = nullptr;
    withHub->Send(CHashWrap("GetSystemEvent"), &answer);
    EXPECT_EQ(answer, &system);
    // Presets a non-null pointer, so the null that follows must have been written by the pawn and
    // isn't just the initial value.
    answer = &other;
    pawn->Send(CHashWrap("GetSystemEvent"), &answer);
    EXPECT_EQ(answer, nullptr);
    pawn->SetSystemEventHub(&other); // a pawn made without a hub keeps none
    pawn->Send(CHashWrap("GetSystemEvent"), &answer);
    EXPECT_EQ(answer, nullptr);
}

// Keeps the visited pointers in call order without owning them; they are good for comparison once
// a pawn has gone, but not for use.
class CollectPawns : public CPawnIterator {
public:
    void Visit(TPawn* pawn) override { visited.push_back(pawn); }
    std::vector<TPawn*> visited;
};

TEST_F(PawnTest, RunSelecterVisitsEveryRegisteredPawnUntilItGoes) {
    CEvent manager;
    TPawn* second = CreatePawnTask(&stage, nullptr);
    BindRunSelecterHandler(pawn->ManagerEvent(), &manager, pawn);
    BindRunSelecterHandler(second->ManagerEvent(), &manager, second);
    CollectPawns all;
    manager.Send(CHashWrap("RunSelecter"), &all);
    // The comparison includes the order: pawns are visited in the order they were registered.
    EXPECT_EQ(all.visited, (std::vector<TPawn*>{pawn, second}));

    pawn->Send(CHashWrap("Disappear"), nullptr);
    frame();
    CollectPawns rest;
    manager.Send(CHashWrap("RunSelecter"), &rest);
    // The removed pawn's registration ends with it, so the manager's hub no longer reaches a
    // deleted pawn.
    EXPECT_EQ(rest.visited, (std::vector<TPawn*>{second}));
}

TEST_F(PawnTest, BindChildIsRequestedOnlyForAnotherParent) {
    std::vector<CBindChildSetting> sent;
    pawn->Bind(CHashWrap("BindChild"), [&](void* data) {
        sent.push_back(*static_cast<CBindChildSetting*>(data));
        return false;
    });
    const struct {
        const char* part;
        const char* parent;
        bool sends;
    } cases[] = {
        {"sword", "", false}, {"sword", "sword", false}, {"", "body", false}, {"sword", "body", true}};
    // A request goes out only when both names are filled and differ. An empty name on either side,
    // or a part bound to itself, sends nothing.
    for (const auto& c : cases) {
        CBindChildSetting setting;
        setting.parentName = CStringHash(c.parent);
        setting.childName = CStringHash("ignored");
        setting.jointName = "hand_R";
        sent.clear();
        pawn->RequestBindChild(CStringHash(c.part), setting);
        ASSERT_EQ(sent.size(), c.sends ? 1u : 0u) << c.part << " " << c.parent;
    }
    // The list is cleared for each case, so it now holds only the last request. The caller's child
    // name "ignored" was replaced by the part's name, while the joint name passed through.
    EXPECT_STREQ(sent[0].childName.GetString(), "sword");
    EXPECT_EQ(sent[0].jointName, "hand_R");
}

TEST_F(PawnTest, PlaySoundMakesASoundPartAndPlacesIt) {
    auto& trans = record("SetTrans");
    CSoundSetting sound;
    AssignUniqueModelName(sound);
    sound.cue = "se_door";
    sound.position = Vector4{1.0f, 2.0f, 3.0f, 1.0f};
    pawn->Send(CHashWrap("PlaySound"), &sound);
    // The part exists as soon as Send returns, with no frame in between, and is the first child
    // because this pawn has no others.
    auto* part = dynamic_cast<TSound*>(pawn->firstChild());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetPartName().GetHash(), sound.name.GetHash());
    EXPECT_EQ(part->GetSetting().cue, "se_door");
    ASSERT_EQ(trans.size(), 1u);
    // The position is sent under the sound's own name, so it addresses the new part and not the
    // unnamed one. That is why the unique name has to be assigned before sending.
    EXPECT_EQ(trans[0].name, sound.name.GetHash());
    expectPawnVector(trans[0].value, 1.0f, 2.0f, 3.0f, 1.0f);
}

TEST_F(PawnTest, TagsAndBuiltName) {
    pawn->AddTag(CHashWrap("Action"));
    EXPECT_TRUE(pawn->HasTag(CHashWrap("Action")));
    EXPECT_FALSE(pawn->HasTag(CHashWrap("Dead")));
    pawn->RemoveTag(CHashWrap("Action"));
    EXPECT_FALSE(pawn->HasTag(CHashWrap("Action")));
    pawn->SetBuilt("em0100", nullptr);
    EXPECT_STREQ(pawn->GetName().c_str(), "em0100");
    EXPECT_EQ(pawn->GetNameHash(), CHashWrap("em0100"));
}

TEST_F(PawnTest, SwapModelRequestsCarryTheNameAndValues) {
    std::vector<std::pair<std::string, std::uint32_t>> swaps;
    const void* data = nullptr;
    for (const char* event : {"SwapModel", "SwapModelTexture"}) {
        // The event name is captured by value because each handler outlives its loop pass and must
        // keep its own name.
        pawn->Bind(CHashWrap(event), [&, event](void* block) {
            auto* setting = static_cast<CModelSetting*>(block);
            swaps.emplace_back(std::string(event) + ":" + setting->targetName.GetString(), setting->modelId);
            data = setting->textures;
            return false;
        });
    }
    pawn->SendSwapModel(CStringHash("body"), 7);
    int texture = 0;
    pawn->SendSwapModelTexture(CStringHash("face"), &texture, 2);
    // Both requests share one setting type, and modelId has two uses: the model's id, 7, for a
    // model swap, and the texture count, 2, for a texture swap.
    EXPECT_EQ(swaps, (std::vector<std::pair<std::string, std::uint32_t>>{{"SwapModel:body", 7},
                                                                         {"SwapModelTexture:face", 2}}));
    EXPECT_EQ(data, &texture);
}

} // namespace
