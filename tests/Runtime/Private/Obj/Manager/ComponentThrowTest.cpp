#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/FieldMapObject.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using XelEngine::createComponent;
using XelEngine::FieldMapObject;
using XelEngine::GameObject;
using XelEngine::Component::CollisionBase;
using XelEngine::Component::CollisionBlock;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::HitList;

// Throws out of its update, move or sync step while armed; counts the steps it finished.
class Faulty : public ComponentBase {
public:
    enum Where { None, Update, Move, Sync };
    void update(float) override {
        if (where == Update) {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        ++updates;
    }
    void applyMove() override {
        if (where == Move) {
            throw std::runtime_error("bad move record");
        }
        ++moves;
        ComponentBase::applyMove();
    }
    void sync() override {
        if (where == Sync) {
            throw std::out_of_range("invalid vector<T> subscript");
        }
    }
    std::atomic<Where> where{None};
    std::atomic<int> updates{0};
    std::atomic<int> moves{0};
};

// Pushes its tree each update, so the field worker tests its root against the floor.
class FloorPusher : public ComponentBase {
public:
    void update(float) override { addMove({0.0f, -0.1f, 0.0f, 0.0f}, false); }
};

// A floor under the origin, face up.
std::vector<std::uint8_t> floorImage() {
    TestSupport::PolyDataSpec spec;
    spec.names.push_back({"floor", 0});
    spec.addFace(0, CollisionTest::floorCorners(0, -5, 5, -5, 5));
    return TestSupport::writePolyData(spec);
}

class ComponentThrow : public EngineTest::ArenaFixture {
protected:
    template <typename Body> static void onThread(int kind, Body body) {
        std::thread thread([&] {
            EngineTest::KindFramework::t_kind = kind;
            body();
        });
        thread.join();
    }
    void frame() {
        onThread(1, [&] { manager->update(1.0f); });
        EngineTest::KindFramework::t_kind = 2;
        manager->draw(-1);
        EngineTest::KindFramework::t_kind = 0;
        onThread(3, [&] {
            manager->sync();
            XelEngine::SyncVariableManager::getInstance()->sync();
        });
    }
    // A started root named as given, holding the component.
    GameObject* root(const char* name, ComponentBase* child) {
        GameObject* object = createComponent<GameObject>(false);
        object->setUserName(name);
        object->attachChild(child);
        object->requestStart(true);
        roots.push_back(object);
        return object;
    }
    CollisionBase* sphere(const char* name, float x) {
        auto* collision = createComponent<CollisionBase>(true);
        collision->setUserName((std::string(name) + "-sphere").c_str());
        collision->setSphere(1.0f);
        collision->mask = collision->group = 1;
        root(name, collision)->setLocalPosition({x, 0, 0, 1});
        return collision;
    }
    // The error lines of some frames.
    std::string framesLogged(int count) {
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
        ::testing::internal::CaptureStdout();
        for (int f = 0; f < count; ++f) {
            frame();
        }
        return ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        for (GameObject* object : roots) {
            manager->deleteComponent(object);
        }
        onThread(3, [&] { manager->sync(); });
        ArenaFixture::TearDown();
    }

    EngineTest::KindFramework framework;
    std::vector<GameObject*> roots;
};

// A throw out of a component's update (Update thread), move (move worker) or sync (sync worker) is
// caught where it runs with one line naming the component and its root; that root is taken out, the
// others and the frame go on, and the frames after it end in order.
TEST_F(ComponentThrow, AThrowOutOfAComponentsUpdateMoveOrSyncTakesOutItsRootAlone) {
    struct Case {
        Faulty::Where where;
        const char* line;
    };
    const Case cases[] = {
        {Faulty::Update,
         "component \"faulty\" of root \"zombie\" threw in its update: invalid unordered_map"},
        {Faulty::Move, "component \"faulty\" of root \"zombie\" threw in its move: bad move record"},
        {Faulty::Sync,
         "component \"faulty\" of root \"zombie\" threw in its sync: invalid vector<T> subscript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto* faulty = createComponent<Faulty>(true);
        faulty->setUserName("faulty");
        auto* healthy = createComponent<Faulty>(true);
        GameObject* broken = nullptr;
        onThread(1, [&] {
            broken = root("zombie", faulty);
            root("heroine", healthy);
        });
        frame();
        faulty->where = c.where;
        const std::string lines = framesLogged(3);
        EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
        EXPECT_NE(lines.find("the root is taken out"), std::string::npos) << lines;
        EXPECT_FALSE(broken->isActive());
        EXPECT_EQ(healthy->updates.load(), 4);
        EXPECT_EQ(healthy->moves.load(), 4);
        for (GameObject* object : roots) {
            manager->deleteComponent(object);
        }
        roots.clear();
        onThread(3, [&] { manager->sync(); });
    }
}

// A hit handler that throws in the pair pass takes out its own root; the pass goes on to the later
// pairs and the waits after it still end the frame.
TEST_F(ComponentThrow, AHitHandlerThatThrowsInThePairPassTakesOutItsRoot) {
    CollisionBase* bad = nullptr;
    CollisionBase* other = nullptr;
    std::atomic<int> laterHits{0};
    auto* mover = createComponent<Faulty>(true);
    onThread(1, [&] {
        bad = sphere("bad", 0.0f);
        other = sphere("other", 1.0f);
        CollisionBase* third = sphere("third", 40.0f);
        sphere("fourth", 41.0f)
            ->addHitCallback(
                [](void* counter, HitList, CollisionBase*) { ++*static_cast<std::atomic<int>*>(counter); },
                &laterHits);
        (void)third;
        root("walker", mover);
    });
    frame();
    bad->addHitCallback([](void*, HitList, CollisionBase*) { throw std::runtime_error("hit table cut"); },
                        nullptr);
    const std::string lines = framesLogged(2);
    EXPECT_NE(lines.find("component \"bad-sphere\" of root \"bad\" threw in its pair test: hit table cut"),
              std::string::npos)
        << lines;
    EXPECT_FALSE(bad->getRoot()->isActive());
    EXPECT_TRUE(other->getRoot()->isActive()) << "its partner stays";
    EXPECT_EQ(laterHits.load(), 3) << "the later pairs of each pass were tested";
    EXPECT_EQ(mover->moves.load(), 3) << "the move worker's passes went on";
}

// A hit handler that throws in the field worker's floor test takes out its own root; the worker's
// pass ends, so the frame and the roots after it go on.
TEST_F(ComponentThrow, AHitHandlerThatThrowsOnTheFieldWorkerTakesOutItsRoot) {
    FieldMapObject* map = nullptr;
    CollisionBlock* faller = nullptr;
    auto* mover = createComponent<Faulty>(true);
    const std::vector<std::uint8_t> floor = floorImage();
    onThread(1, [&] {
        map = createComponent<FieldMapObject>(false);
        map->requestStart(true);
        map->addCollision(floor.data(), floor.size(), "ground");
        faller = createComponent<CollisionBlock>(true);
        faller->setUserName("faller-body");
        faller->setSphere(1.0f);
        faller->mask = 2;
        GameObject* falling = root("faller", faller);
        falling->setLocalPosition({0, 0.5f, 0, 1});
        falling->attachChild(createComponent<FloorPusher>(true));
        root("walker", mover);
    });
    manager->setFieldObject(map);
    frame();
    faller->addHitCallback(
        [](void*, HitList, CollisionBase*) { throw std::runtime_error("floor table cut"); }, nullptr);
    const std::string lines = framesLogged(2);
    EXPECT_NE(lines.find("component \"faller-body\" of root \"faller\" threw in its field collision: floor "
                         "table cut"),
              std::string::npos)
        << lines;
    EXPECT_FALSE(faller->getRoot()->isActive());
    EXPECT_EQ(mover->moves.load(), 3) << "the move worker's passes went on";
    manager->setFieldObject(nullptr);
    manager->deleteComponent(map);
}

} // namespace
