/*
 * Checks the actor object that owns a model animation, a movement, a collision block and an action
 * manager. Set-up creates whichever of these is missing, and attaching or detaching a child keeps
 * the actor's pointers in step. Further cases play actions from a small table, replace them with
 * plain motions, and follow an attack from a collision pair to the hooks of victim and attacker.
 */
#include "Runtime/Private/Obj/ActionGameObject.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackRecv.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::ActionGameObject;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::ModelAnim;
using XelEngine::Component::Action::AttackHits;
using XelEngine::Component::Action::AttackParam;
using XelEngine::Component::Action::CollisionAttackRecv;
using XelEngine::Component::Action::CollisionAttackSend;

// An actor that records the attack notifications it gets.
class RecordingActor : public ActionGameObject {
public:
    void onAttackLanded(const AttackParam& param, const AttackHits& hits, ComponentBase* receiver) override {
        landed.push_back({param.damageAction, hits.entries.size(), receiver});
    }
    void onAttackReceived(const AttackParam& param, const AttackHits& hits,
                          ComponentBase* receiver) override {
        received.push_back({param.damageAction, hits.entries.size(), receiver});
    }
    // Holds the number of hits instead of the hits themselves, so whole lists of notes can be
    // compared with ==; the receiver is compared by address.
    struct Note {
        std::string name;
        std::size_t hits;
        ComponentBase* receiver;
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> landed;
    std::vector<Note> received;
};

class ActionGameObjectTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        ActManagerFixture::SetUp();
        delete manager; // the object brings its own
        // Cleared so that the inherited pointer does not keep pointing at the deleted component.
        manager = nullptr;
        motion30 = motionImage(30);
        motion60 = motionImage(60);
        auto* resources = XelEngine::Private::ResourceManager::getInstance();
        resources->acquireMotion(motion30.data(), motion30.size(), "m30", false);
        resources->acquireMotion(motion60.data(), motion60.size(), "m60", false);
    }
    void TearDown() override {
        // Last made goes first, and all of them before the base tear-down, while the component
        // manager is still installed.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
            delete *it;
        }
        ActManagerFixture::TearDown();
    }
    // createComponent also sets the object up. Cases that need an actor before its set-up use
    // plain new and add it to owned themselves.
    template <typename T = ActionGameObject> T* actor() {
        auto* object = XelEngine::createComponent<T>(false);
        owned.push_back(object);
        return object;
    }
    // One action, "a", which plays motion m30 on the model animation whose user name is "body".
    std::vector<std::uint8_t> table() {
        return actPackage(CsvTextWriter()
                              .table(TestSupport::actTableColumns(1))
                              .row("0", actRow("a", {{"body", "m30"}}, {"0", "-1", "1"}))
                              .build());
    }

    std::vector<ComponentBase*> owned;
    // Kept as members so that the image bytes handed to acquireMotion stay in place for the whole
    // case.
    std::vector<std::uint8_t> motion30;
    std::vector<std::uint8_t> motion60;
};

TEST_F(ActionGameObjectTest, SetUpCreatesTheFourComponentsAsChildren) {
    ActionGameObject* object = actor();
    ASSERT_NE(object->getModelAnim(), nullptr);
    ASSERT_NE(object->getMovement(), nullptr);
    ASSERT_NE(object->getCollisionBlock(), nullptr);
    ASSERT_NE(object->getActManager(), nullptr);
    // After the game object's own resource coordinator, in this order.
    const std::vector<ComponentBase*>& children = object->getChildren();
    // Must hold before going on, because the ranges below skip the first child and so need at
    // least one.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(std::vector<ComponentBase*>(children.begin() + 1, children.end()),
              (std::vector<ComponentBase*>{object->getModelAnim(), object->getMovement(),
                                           object->getCollisionBlock(), object->getActManager()}));
    for (ComponentBase* child : std::vector<ComponentBase*>(children.begin() + 1, children.end())) {
        EXPECT_EQ(child->impl().deleteWithParent, 1) << child->getClassName();
        EXPECT_TRUE(child->impl().initialised);
    }
    EXPECT_EQ(object->impl().classNames,
              (std::vector<std::string>{"ActionGameObject", "GameObject", "ComponentBase"}));
    EXPECT_STREQ(object->getCollisionBlock()->getClassName(), "CollisionBlock");
}

TEST_F(ActionGameObjectTest, AModelAnimAlreadyThereIsKept) {
    // Plain new leaves the object without its components, so an animation can be attached before
    // set-up looks for one.
    auto* object = new ActionGameObject();
    owned.push_back(object);
    auto* own = XelEngine::createComponent<ModelAnim>(true);
    object->attachChild(own);
    // Attaching alone fills the pointer, with no set-up needed; initializeOnce then finds it
    // filled and creates only the other three.
    EXPECT_EQ(object->getModelAnim(), own);
    object->initializeOnce();
    EXPECT_EQ(object->getModelAnim(), own);
    EXPECT_EQ(object->getChildren().size(), 5u) << "the coordinator, the kept one and the three missing ones";

    // A second one does not replace the first; its user name reaches it.
    auto* face = XelEngine::createComponent<ModelAnim>(true);
    face->setUserName("face");
    object->attachChild(face);
    EXPECT_EQ(object->getModelAnim(), own);
    Xellib::CQmo* m60 = XelEngine::Private::findMotion("m60");
    // A user name picks the animation to play on, so the motion goes to face and the object's own
    // animation stays without one.
    object->setMotion(m60, "face");
    EXPECT_EQ(face->getMotion(), m60);
    EXPECT_EQ(own->getMotion(), nullptr);
}

TEST_F(ActionGameObjectTest, PlaysActionsAndSetsMotionsAfterDroppingTheAction) {
    ActionGameObject* object = actor();
    object->getModelAnim()->setUserName("body");
    // The table finds its animation by the name "body", which was given after set-up, so the
    // manager has to be told about the change by hand.
    object->getActManager()->onTreeChanged();
    const auto image = table();
    object->registActData(image.data(), image.size());
    object->playAction("a");
    // A reference, so the later checks see the state as it is after each call.
    const auto& state = object->getActManager()->state();
    EXPECT_EQ(state.actionName, "a");
    ASSERT_NE(state.currentTable, nullptr);
    EXPECT_EQ(object->getModelAnim()->getMotion(), XelEngine::Private::findMotion("m30"));

    // Of these values only the play speed of 2 is read back; it shows that the parameters reach
    // the animation.
    XelEngine::Component::MotionParam speed{239.0f, 2.0f, 239.0f, 239.0f, 0xEF, 239.0f};
    object->playAction("a", speed);
    EXPECT_FLOAT_EQ(object->getModelAnim()->getPlayState().playSpeed, 2.0f);

    Xellib::CQmo* m60 = XelEngine::Private::findMotion("m60");
    // The order inside setMotion matters: dropping an action can clear the animation's motion, as
    // stopAction(true) does below, so the drop has to come before m60 is set.
    object->setMotion(m60, "");
    EXPECT_EQ(state.currentTable, nullptr) << "the action was dropped";
    EXPECT_EQ(object->getModelAnim()->getMotion(), m60) << "and the new motion set, not stopped";

    object->playAction("a");
    object->stopAction(true);
    EXPECT_EQ(state.currentTable, nullptr);
    EXPECT_EQ(object->getModelAnim()->getMotion(), nullptr);
}

TEST_F(ActionGameObjectTest, RemovedComponentsLeaveTheirPointerEmpty) {
    ActionGameObject* object = actor();
    ComponentBase* movement = object->getMovement();
    object->detachChild(movement);
    EXPECT_EQ(object->getMovement(), nullptr);
    // A second call creates nothing, so a component that was taken out on purpose does not come
    // back.
    object->initializeOnce(); // set up once only
    EXPECT_EQ(object->getMovement(), nullptr);
    // Once detached it no longer belongs to the object, so the case deletes it itself.
    delete movement;

    // Without its own animation setMotion with an empty name has nothing to play on.
    ComponentBase* anim = object->getModelAnim();
    object->detachChild(anim);
    delete anim;
    // The animation is already freed here, so the call must work from the cleared pointer and do
    // nothing.
    object->setMotion(XelEngine::Private::findMotion("m30"), "");
    EXPECT_EQ(object->getModelAnim(), nullptr);
}

TEST_F(ActionGameObjectTest, RegistActDataSetsAFreshObjectUpFirst) {
    auto* object = new ActionGameObject();
    owned.push_back(object);
    EXPECT_EQ(object->getActManager(), nullptr);
    const auto image = table();
    // The table is stored in the action manager, which does not exist yet, so registActData has to
    // run the set-up before it can store anything.
    object->registActData(image.data(), image.size());
    ASSERT_NE(object->getActManager(), nullptr);
    EXPECT_NE(object->getModelAnim(), nullptr);
    EXPECT_TRUE(object->getActManager()->hasAction("a"));
}

TEST_F(ActionGameObjectTest, AttacksReachTheVictimAndALivingActiveAttacker) {
    auto* victim = actor<RecordingActor>();
    auto* attacker = actor<RecordingActor>();
    victim->start();
    attacker->start();
    auto* volume = XelEngine::createComponent<CollisionAttackRecv>(true);
    volume->teamId = 1;
    victim->attachChild(volume);
    volume->setSphere(1.0f);
    ComponentBase::notifyTreeChanged(victim); // again: still one registration

    // The sender sits on a separate object rather than under the attacker, so the attacker can be
    // reached only through the owner in the attack parameters.
    XelEngine::GameObject* carrier = nullptr;
    XelEngine::createGameObject(nullptr, carrier);
    owned.push_back(carrier);
    auto* sender = XelEngine::createComponent<CollisionAttackSend>(true);
    carrier->attachChild(sender);
    sender->setSphere(1.0f);
    AttackParam param;
    // A weak reference does not keep the attacker alive, so the notification has to check that it
    // still exists.
    param.owner = XelEngine::makeWeakComponent(attacker);
    param.damageAction = "slash";
    // With -1 the same pair can hit again: the second test below raises the victim's count from 1
    // to 2.
    param.hitCount = -1;
    sender->setAttackParam(param);

    // Called directly, so the hit happens without running an update.
    XelEngine::ComponentManager::testCollisionPair(sender, volume);
    const RecordingActor::Note note{"slash", 1, volume};
    // Comparing with a list of exactly one note also catches a doubled registration, which would
    // deliver the same hit twice.
    EXPECT_EQ(victim->received, (std::vector<RecordingActor::Note>{note}));
    EXPECT_EQ(attacker->landed, (std::vector<RecordingActor::Note>{note}));
    EXPECT_TRUE(victim->landed.empty());

    // An inactive attacker hears nothing; the victim still does.
    attacker->setActive(false);
    XelEngine::ComponentManager::testCollisionPair(sender, volume);
    EXPECT_EQ(attacker->landed.size(), 1u);
    EXPECT_EQ(victim->received.size(), 2u);

    // User data of another kind reaches the hooks as fresh parameters.
    XelEngine::Component::CollisionUserData other{1, sender->userData.size, sender->userData.block};
    XelEngine::Component::HitList hits;
    hits.partner = volume;
    XelEngine::Component::Action::receiveAttackParam(static_cast<ComponentBase*>(victim), hits, &other,
                                                     volume);
    ASSERT_EQ(victim->received.size(), 3u);
    EXPECT_EQ(victim->received.back().name, "");
    // Only receivers react.
    XelEngine::Component::Action::receiveAttackParam(static_cast<ComponentBase*>(victim), hits, &other,
                                                     sender);
    EXPECT_EQ(victim->received.size(), 3u);
}

} // namespace
