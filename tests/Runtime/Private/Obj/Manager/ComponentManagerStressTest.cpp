#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/RetireQueue.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/support/PageBlock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using EngineTest::KindFramework;
using XelEngine::ComponentManager;
using XelEngine::createComponent;
using XelEngine::GameObject;
using XelEngine::Component::ComponentBase;
namespace Resource = Xellib::Resource;

constexpr int kElements = 24;
constexpr std::size_t kBytes = 512;

// What the elements share: the frame the update runs, what the driver noted at the last sync point
// (written between frames only), and what the draw found wrong, the first few in words.
struct Stage {
    std::atomic<int> updateFrame{0};
    std::array<bool, kElements> shownAtSync{};
    std::array<float, kElements> placeAtSync{};
    std::mutex lock;
    int faults = 0;
    std::vector<std::string> first;
    void fault(std::string what) {
        std::lock_guard guard(lock);
        if (++faults <= 5) {
            first.push_back(std::move(what));
        }
    }
};

void pause(std::mt19937& random, int upToMicroseconds) {
    const int wait = static_cast<int>(random() % static_cast<unsigned>(upToMicroseconds + 1));
    if (wait > upToMicroseconds / 2) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
}

// One element of the screen: it draws from bytes of a resource it holds, as a widget draws from its
// pack, at the place the sync copied. Its update moves it to x = the frame's number.
class Element : public ComponentBase {
public:
    Element(int index, bool syncPhaseOnly, Stage& stage) : _index(index), _stage(stage) {
        // As a screen's widgets: its tree is left to the sync phase.
        if (syncPhaseOnly) {
            _featureBits |= kSyncPhaseOnly;
        }
    }

    // Update side, under the root's lock while the sync worker may walk the tree.
    Resource::Handle handle;
    const std::uint8_t* bytes = nullptr;

    void update(float) override {
        setLocalPosition({static_cast<float>(_stage.updateFrame.load()), 0.0f, 0.0f, 1.0f});
    }
    void sync() override {
        ComponentBase::sync();
        // As a model copies its draw data: only while it is rendered.
        if (isActive() && isRendered()) {
            _drawnBytes = bytes;
        }
    }
    void draw(Xellib::Camera*, int, bool) override {
        thread_local std::mt19937 random(std::random_device{}());
        const auto index = static_cast<std::size_t>(_index);
        const std::string name = "element " + std::to_string(_index);
        if (!_stage.shownAtSync[index]) {
            _stage.fault(name + " drawn while hidden");
        }
        Vector4 place;
        getWorldPosition(place);
        if (place.x != _stage.placeAtSync[index]) {
            _stage.fault(name + " drawn at x " + std::to_string(place.x) + ", synced at " +
                         std::to_string(_stage.placeAtSync[index]));
        }
        if (_drawnBytes == nullptr) {
            _stage.fault(name + " drawn without its resource");
            return;
        }
        // Read slowly, with the update going on beside: a release under it is a use after free.
        unsigned sum = 0;
        for (std::size_t i = 0; i < kBytes; i += 64) {
            sum += _drawnBytes[i];
            if (i == kBytes / 2) {
                pause(random, 40);
            }
        }
        if (sum != static_cast<unsigned>(_index + 1) * (kBytes / 64)) {
            _stage.fault(name + " read bytes not its own");
        }
    }

private:
    int _index;
    Stage& _stage;
    const std::uint8_t* _drawnBytes = nullptr;
};

class ComponentManagerStress : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineTest::EngineFixture::SetUp();
        std::filesystem::create_directories("GameData");
        for (int i = 0; i < kElements; ++i) {
            std::ofstream(fileOf(i), std::ios::binary) << std::string(kBytes, static_cast<char>(i + 1));
        }
        arena.emplace(block.data(), block.size32());
        system.arena = &*arena;
        system.database = Resource::Database::create(system, "files.adf");
        system.addDefaultPolicies();
    }
    void TearDown() override {
        Xellib::setFrameRunning(false);
        Xellib::releaseRetiredAtSync();
        for (Element* element : elements) {
            element->handle.release();
        }
        for (GameObject* root : roots) {
            manager->deleteComponent(root);
        }
        manager->deleteQueued();
        Resource::destroyDatabase(system.database);
        arena.reset();
        EngineTest::EngineFixture::TearDown();
    }
    static std::string fileOf(int index) { return "GameData/e" + std::to_string(index) + ".bin"; }
    static std::string nameOf(int index) { return "e" + std::to_string(index) + ".bin"; }

    // Loads the element's resource and waits for it (the loader runs on its own thread).
    void load(Element& element, int index) {
        element.handle = system.load(nameOf(index), &Resource::TypeTags::Binary);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!element.handle.isLoaded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(element.handle.isLoaded()) << nameOf(index);
        element.bytes =
            static_cast<const std::uint8_t*>(system.get(element.handle.id(), &Resource::TypeTags::Binary));
    }

    TestSupport::TempDir dir{true};
    TestSupport::PageBlock block{8 << 20};
    std::optional<Resource::Arena> arena;
    Resource::System system;
    KindFramework framework;
    std::vector<GameObject*> roots;
    std::vector<Element*> elements;
};

// The draw of one frame runs beside the next update, which hides elements and lets their resources go
// at once, shows others again and switches some on and off within the update, with small random
// delays on every side. The draw must show exactly what the sync saw: no hidden element, every element
// at the place of the synced frame, and never a resource read after it was freed (a sanitizer report).
TEST_F(ComponentManagerStress, TheDrawShowsWhatTheSyncSawWhileTheUpdateHidesShowsAndReleases) {
    Stage stage;
    std::array<bool, kElements> shown{};
    KindFramework::t_kind = 1;
    for (int r = 0; r < 3; ++r) {
        GameObject* root = createComponent<GameObject>(false);
        root->requestStart(true);
        roots.push_back(root);
    }
    for (int i = 0; i < kElements; ++i) {
        // The third root's tree is synchronised in the sync phase only, the others by the sync worker.
        auto* element = createComponent<Element>(true, i, i % 3 == 2, stage);
        // A third sit one level deeper, under an element that stays shown.
        ComponentBase* parent = roots[static_cast<std::size_t>(i % 3)];
        if (i >= 3 && i % 3 == 0) {
            parent = elements[static_cast<std::size_t>(i - 3)];
        }
        parent->attachChild(element);
        load(*element, i);
        shown[static_cast<std::size_t>(i)] = true;
        elements.push_back(element);
    }
    KindFramework::t_kind = 0;
    // Elements 0 to 2 carry others: they stay shown.
    const auto carrier = [](int i) { return i < 3 || (i % 3 == 0 && i + 3 < kElements); };
    std::mt19937 seed(12345);
    Xellib::setFrameRunning(true);
    int hidesReleased = 0;
    int shownAgain = 0;
    int flickers = 0;
    for (int frame = 0; frame < 400 && stage.faults == 0; ++frame) {
        std::mt19937 random(seed());
        stage.updateFrame.store(frame);
        std::thread update([&] {
            KindFramework::t_kind = 1;
            manager->update(1.0f);
            // The game's tasks after the engine's update: the sync worker may have walked the trees.
            for (int i = 0; i < kElements; ++i) {
                Element& element = *elements[static_cast<std::size_t>(i)];
                bool& isShown = shown[static_cast<std::size_t>(i)];
                // Hidden by the render switch, or every third by the active one.
                const auto show = [&](bool on) {
                    if (i % 3 == 1) {
                        element.setActive(on);
                    } else {
                        element.setRender(on, false);
                    }
                };
                // The game changes a tree the worker may walk under its root's lock.
                ComponentBase* root = element.getRoot();
                manager->lockObject(root);
                const unsigned roll = random() % 100;
                if (isShown && !carrier(i) && roll < 12) {
                    show(false);
                    pause(random, 30);
                    element.handle.release();
                    element.bytes = nullptr;
                    isShown = false;
                    ++hidesReleased;
                    if (roll < 3) {
                        // Asked for again in the same update: taken back before the sync point.
                        load(element, i);
                    }
                } else if (!isShown && roll < 25) {
                    show(true);
                    pause(random, 30);
                    show(false);
                    ++flickers;
                } else if (!isShown && roll < 45) {
                    if (element.handle.empty()) {
                        load(element, i);
                    }
                    show(true);
                    isShown = true;
                    ++shownAgain;
                }
                manager->unlockObject(root);
                pause(random, 10);
            }
        });
        KindFramework::t_kind = 2;
        manager->draw(-1);
        KindFramework::t_kind = 0;
        update.join();
        std::thread sync([&] {
            KindFramework::t_kind = 3;
            manager->sync();
            XelEngine::SyncVariableManager::getInstance()->sync();
        });
        sync.join();
        // What this sync saw, read outside the draw: the live switches and world places.
        stage.shownAtSync = shown;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            Element::Vector4 place;
            elements[i]->getWorldPosition(place);
            stage.placeAtSync[i] = place.x;
        }
    }
    EXPECT_EQ(stage.faults, 0) << ::testing::PrintToString(stage.first);
    // The run met every case it is about.
    EXPECT_GT(hidesReleased, 50);
    EXPECT_GT(shownAgain, 50);
    EXPECT_GT(flickers, 50);
}

} // namespace
