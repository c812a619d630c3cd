#include "Xellib/Source/Resource/Database.h"

#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/RetireQueue.h"
#include "tests/Xellib/Source/Resource/ResourceTestPolicies.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ResourceTest;
using Xellib::Resource::Arena;
using Xellib::Resource::Database;
using Xellib::Resource::Handle;
using Xellib::Resource::hashPath;
using Xellib::Resource::System;
namespace Tags = Xellib::Resource::TypeTags;

constexpr const char* kNullAccess = "Null pointer access. I am unavailable.";

// One resource system over a fresh data tree, with test policies under the real type names.
struct ResourceSystem : ::testing::Test {
    TestSupport::TempDir dir{true};
    Block block{4 << 20};
    std::optional<Arena> arena;
    System system;

    void SetUp() override {
        Calls::reset();
        Gate::release();
        TestSupport::FilesAdfWriter()
            .file("hero", "Binary", "Model/hero.bin")
            .file("pack", "DataPack", "Pack/pack.cat")
            .file("strange", "Unregistered", "Misc/strange.bin")
            .file("lost", "Binary", "Model/lost.bin")
            .group("stage1", {"hero", "pack", "lost"})
            .writeTo("GameData/files.adf");
        TestSupport::writeBytes("GameData/Model/hero.bin", "HERO");
        TestSupport::writeBytes("GameData/Pack/pack.cat", "PACK");
        TestSupport::writeBytes("GameData/Misc/strange.bin", "????");
        TestSupport::writeBytes("GameData/loose.bin", "LOOSE");
    }
    void build(const char* catalogue = "files.adf") {
        arena.emplace(block.data(), block.size32());
        system.arena = &*arena;
        system.database = Database::create(system, catalogue);
        ASSERT_NE(system.database, nullptr);
        system.database->addPolicy("Binary", keepPolicy(&Tags::Binary));
        system.database->addPolicy("DataPack", recordPolicy(&Tags::DataPack));
        system.database->addPolicy("Cat", recordPolicy(&Tags::Cat));
    }
    void TearDown() override {
        Gate::release();
        if (system.database != nullptr) {
            Xellib::Resource::destroyDatabase(system.database);
        }
        arena.reset();
    }
    Database& db() { return *system.database; }
    bool waitLoaded(const Handle& handle) {
        return eventually([&] { return handle.isLoaded(); });
    }
};

TEST_F(ResourceSystem, LoadsByShortNameOrPath) {
    build();
    EXPECT_EQ(db().catalogueFileCount(), 4u);
    EXPECT_EQ(db().catalogueGroupCount(), 1u);
    EXPECT_EQ(db().catalogueError(), nullptr);

    Handle hero = system.load("hero", &Tags::Binary);
    ASSERT_FALSE(hero.empty());
    EXPECT_EQ(hero.id(), hashPath("Model/hero.bin"));
    ASSERT_TRUE(waitLoaded(hero));
    EXPECT_EQ(std::memcmp(hero.getObject(&Tags::Binary), "HERO", 4), 0);
    EXPECT_TRUE(db().hasName("Model/hero.bin"));

    const std::uint64_t byName = db().find("hero");
    const std::uint64_t byPath = db().find("Model/hero.bin");
    EXPECT_EQ(byName, hero.id());
    EXPECT_EQ(byPath, hero.id());
    EXPECT_EQ(db().referenceCount(hero.id()), 3);
    db().release(byName);
    db().release(byPath);

    Handle loose = system.load("loose.bin", &Tags::Binary);
    ASSERT_TRUE(waitLoaded(loose));
    EXPECT_EQ(std::memcmp(loose.getObject(&Tags::Binary), "LOOSE", 5), 0);
}

TEST_F(ResourceSystem, LastReleaseFreesButKeepsTheRecord) {
    build();
    Handle first = system.loadDataPack("pack");
    Handle second = system.loadDataPack("Pack/pack.cat");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.id(), second.id());
    const std::uint64_t id = first.id();
    EXPECT_EQ(db().referenceCount(id), 2);
    ASSERT_TRUE(waitLoaded(first));
    EXPECT_NE(first.getDataPack(), nullptr);

    first.release();
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(arena->lookup(id));
    second.release();
    EXPECT_EQ(db().referenceCount(id), 0);
    EXPECT_FALSE(db().hasName("Pack/pack.cat"));
    EXPECT_FALSE(arena->lookup(id));
    EXPECT_EQ(Calls::destroys, 1);
    EXPECT_EQ(db().find("pack"), 0u);

    // The kept record is reused when the name comes back.
    Handle again = system.loadDataPack("pack");
    EXPECT_EQ(again.id(), id);
    EXPECT_EQ(db().referenceCount(id), 1);
    ASSERT_TRUE(waitLoaded(again));
}

// While a frame runs, the draw beside the update may still read what the update lets go: the last
// release waits for the sync point, and a find before it takes the resource back unreleased.
TEST_F(ResourceSystem, ALastReleaseInARunningFrameWaitsForTheSyncPoint) {
    build();
    Handle kept = system.loadDataPack("pack");
    Handle revived = system.load("hero", &Tags::Binary);
    ASSERT_TRUE(waitLoaded(kept));
    ASSERT_TRUE(waitLoaded(revived));
    const std::uint64_t packId = kept.id();
    const std::uint64_t heroId = revived.id();
    const void* pack = kept.getDataPack();

    Xellib::setFrameRunning(true);
    kept.release();
    revived.release();
    EXPECT_EQ(Xellib::retiredCount(), 2u);
    EXPECT_TRUE(db().isRetired(packId));
    EXPECT_EQ(Calls::destroys, 0);
    EXPECT_EQ(arena->lookup(packId)->object, pack);
    Handle again = system.load("hero", &Tags::Binary);
    EXPECT_EQ(again.id(), heroId);
    EXPECT_FALSE(db().isRetired(heroId));

    Xellib::releaseRetiredAtSync();
    EXPECT_EQ(Calls::destroys, 1);
    EXPECT_FALSE(arena->lookup(packId));
    EXPECT_FALSE(db().hasName("Pack/pack.cat"));
    EXPECT_TRUE(arena->isReady(heroId));
    EXPECT_EQ(db().referenceCount(heroId), 1);

    // A database that goes first releases what it still had waiting; its queued release then does nothing.
    again.release();
    EXPECT_TRUE(db().isRetired(heroId));
    Xellib::Resource::destroyDatabase(system.database);
    system.database = nullptr;
    EXPECT_EQ(Calls::destroys, 2);
    Xellib::releaseRetiredAtSync();
    EXPECT_EQ(Calls::destroys, 2);
    Xellib::setFrameRunning(false);
}

TEST_F(ResourceSystem, HandleCopiesCountReferences) {
    build();
    Handle a = system.loadCat("loose.bin");
    const std::uint64_t id = a.id();
    {
        Handle copy(a);
        EXPECT_EQ(db().referenceCount(id), 2);
        Handle assigned;
        assigned = copy;
        EXPECT_EQ(db().referenceCount(id), 3);
        assigned = assigned;
        EXPECT_EQ(db().referenceCount(id), 3);
        Handle moved(std::move(assigned));
        EXPECT_EQ(db().referenceCount(id), 3);
        EXPECT_TRUE(assigned.empty());
        Handle empty;
        moved = empty;
        EXPECT_EQ(db().referenceCount(id), 2);
        EXPECT_TRUE(moved.empty());
    }
    EXPECT_EQ(db().referenceCount(id), 1);
    ASSERT_TRUE(waitLoaded(a));
    EXPECT_NE(a.getCat(), nullptr);
}

TEST_F(ResourceSystem, TypeMismatchGivesAnEmptyHandle) {
    build();
    Handle pack = system.loadDataPack("pack");
    ASSERT_FALSE(pack.empty());
    Handle cat = system.loadCat("pack");
    EXPECT_TRUE(cat.empty());
    EXPECT_EQ(db().referenceCount(pack.id()), 1);
    ASSERT_TRUE(waitLoaded(pack));
    EXPECT_EQ(system.get(pack.id(), &Tags::Cat), nullptr);
    EXPECT_NE(system.get(pack.id(), &Tags::DataPack), nullptr);
    EXPECT_THROW(
        {
            try {
                pack.getCat();
            } catch (const std::domain_error& e) {
                EXPECT_STREQ(e.what(), kNullAccess);
                throw;
            }
        },
        std::domain_error);
}

TEST_F(ResourceSystem, TypedAccessNeedsAReadyObject) {
    build();
    Handle empty;
    EXPECT_FALSE(empty.isLoaded());
    for (const Handle* h : {&empty}) {
        try {
            h->getDataPack();
            FAIL() << "no throw";
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), kNullAccess);
        }
    }
    Handle missing = system.loadCat("nothing-here.bin");
    EXPECT_TRUE(missing.empty());
    EXPECT_THROW(missing.getCat(), std::domain_error);

    // Still loading: the loader is held inside create.
    db().addPolicy("Texture", gatedPolicy(&Tags::Texture));
    Gate::close();
    Handle loading = system.loadTexture("loose.bin");
    Gate::waitEntered();
    EXPECT_FALSE(loading.isLoaded());
    EXPECT_THROW(loading.get(), std::domain_error);
    Gate::release();
    ASSERT_TRUE(waitLoaded(loading));
    EXPECT_NE(loading.getObject(&Tags::Texture), nullptr);
}

TEST_F(ResourceSystem, UnregisteredTypesAreRefused) {
    build();
    try {
        system.loadFontBinary("loose.bin");
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "LogicError!!\nIn function Xellib::Resource::Database::insert() : Unregistered "
                     "policy! you have to add before use database.");
    }
    // The catalogue names a type no policy carries: nothing reaches the arena.
    EXPECT_FALSE(db().insertByName("strange"));
    EXPECT_EQ(arena->queuedCount(), 0u);
    EXPECT_TRUE(system.load("strange", &Tags::Binary).empty());
    // A policy registered without a create operation is refused the same way.
    db().addPolicy("Unregistered", Xellib::Resource::Policy{&Tags::Lipsync, nullptr, nullptr, 0});
    EXPECT_FALSE(db().insertByName("strange"));
}

TEST_F(ResourceSystem, PolicyWithTheSameTagIsReplaced) {
    build();
    db().addPolicy("Other", keepPolicy(&Tags::Cat));
    EXPECT_EQ(db().policyByTag(&Tags::Cat)->nameHash, Xellib::hashName("Other"));
    EXPECT_EQ(db().policyByTag(&Tags::Cat)->create, &createKeep);
    EXPECT_EQ(db().policyByTag(&Tags::Qmd2), nullptr);
}

TEST_F(ResourceSystem, GroupsLoadTheirMembers) {
    build();
    EXPECT_TRUE(db().insertByName("stage1"));
    EXPECT_TRUE(db().hasName("Model/hero.bin"));
    EXPECT_TRUE(db().hasName("Pack/pack.cat"));
    EXPECT_FALSE(db().hasName("Model/lost.bin"));
    EXPECT_EQ(db().find("stage1"), 0u);
    EXPECT_FALSE(db().insertByName("hero"));
    Handle hero = system.load("hero", &Tags::Binary);
    Handle pack = system.loadDataPack("pack");
    ASSERT_TRUE(waitLoaded(hero));
    ASSERT_TRUE(waitLoaded(pack));
}

TEST_F(ResourceSystem, MissingCatalogueStillLoadsPaths) {
    build("absent.adf");
    EXPECT_EQ(db().catalogueFileCount(), 0u);
    EXPECT_EQ(db().catalogueError(), nullptr);
    EXPECT_TRUE(system.load("hero", &Tags::Binary).empty());
    Handle hero = system.load("Model/hero.bin", &Tags::Binary);
    ASSERT_TRUE(waitLoaded(hero));
}

TEST_F(ResourceSystem, MalformedCataloguesAreRefused) {
    using Bytes = std::vector<std::uint8_t>;
    auto valid =
        TestSupport::FilesAdfWriter().file("hero", "Binary", "Model/hero.bin").group("g", {"hero"}).image();
    auto truncated = [&](std::size_t length) { return Bytes(valid.begin(), valid.begin() + length); };
    auto patched = [&](std::size_t at, std::uint32_t value) {
        TestSupport::ByteWriter w;
        w.raw(valid);
        w.patchU32(at, value);
        return w.bytes();
    };
    const std::size_t groupAt = 8 + 12 + std::string("Model/hero.bin").size();
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"half header", truncated(6)},
        {"file count beyond the image", patched(0, 0xFFFFFFFFu)},
        {"group count beyond the image", patched(4, 0x40000000u)},
        {"path length beyond the image", patched(16, 0xFFFFFFF0u)},
        {"record cut inside the path", truncated(8 + 12 + 5)},
        {"group cut after its key", truncated(groupAt + 4)},
        {"pair count beyond the image", patched(groupAt + 4, 0x20000000u)},
        {"pair cut in half", truncated(valid.size() - 4)},
    };
    for (const auto& c : cases) {
        TestSupport::writeBytes("GameData/bad.adf", c.image);
        build("bad.adf");
        EXPECT_NE(db().catalogueError(), nullptr) << c.what;
        EXPECT_EQ(db().catalogueFileCount(), 0u) << c.what;
        EXPECT_EQ(db().catalogueGroupCount(), 0u) << c.what;
        Handle byPath = system.load("Model/hero.bin", &Tags::Binary);
        EXPECT_FALSE(byPath.empty()) << c.what;
        byPath.release();
        Xellib::Resource::destroyDatabase(system.database);
        system.database = nullptr;
        ASSERT_TRUE(eventually([&] { return arena->queuedCount() == 0; }));
        arena.reset();
    }
}

TEST_F(ResourceSystem, CatalogueOfExtraBytesAndDuplicatesLoads) {
    auto image = TestSupport::FilesAdfWriter()
                     .file("hero", "Binary", "Model/hero.bin")
                     .file("hero", "Binary", "Model/other.bin")
                     .groupRaw(Xellib::hashName("g"), {{0, Xellib::hashName("hero")}, {0, 99}})
                     .image();
    TestSupport::writeBytes("GameData/dup.adf", image);
    build("dup.adf");
    EXPECT_EQ(db().catalogueError(), nullptr);
    EXPECT_EQ(db().catalogueFileCount(), 1u);
    Handle hero = system.load("hero", &Tags::Binary);
    EXPECT_EQ(hero.id(), hashPath("Model/hero.bin"));
}

TEST_F(ResourceSystem, PathsFromTheCatalogueStayInTheGameFolder) {
    TestSupport::writeBytes("secret.bin", "SECRET");
    TestSupport::FilesAdfWriter().file("evil", "Binary", "../secret.bin").writeTo("GameData/evil.adf");
    build("evil.adf");
    EXPECT_TRUE(system.load("evil", &Tags::Binary).empty());
    EXPECT_TRUE(system.load("../secret.bin", &Tags::Binary).empty());
    EXPECT_EQ(arena->queuedCount(), 0u);
}

TEST_F(ResourceSystem, DestroyingTheDatabaseGivesItsArenaMemoryBack) {
    arena.emplace(block.data(), block.size32());
    system.arena = &*arena;
    const std::size_t before = arena->liveBlockCount();
    system.database = Database::create(system, "files.adf");
    system.database->addPolicy("Binary", keepPolicy(&Tags::Binary));
    EXPECT_GT(arena->liveBlockCount(), before);
    {
        Handle hero = system.load("hero", &Tags::Binary);
        ASSERT_TRUE(waitLoaded(hero));
    }
    Xellib::Resource::destroyDatabase(system.database);
    system.database = nullptr;
    EXPECT_EQ(arena->liveBlockCount(), before);
}

TEST_F(ResourceSystem, ThreadsShareTheTables) {
    build();
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("Many/f" + std::to_string(i) + ".bin");
        TestSupport::writeBytes("GameData/" + names.back(), "data" + std::to_string(i));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const std::string& name = names[(round + t) % names.size()];
                Handle h = system.load(name, &Tags::Binary);
                Handle copy = h;
                copy.isLoaded();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const std::string& name : names) {
        const std::int64_t count = db().referenceCount(hashPath(name));
        EXPECT_TRUE(count == 0 || count == -1) << name << " " << count;
        EXPECT_FALSE(db().hasName(name));
    }
    EXPECT_TRUE(eventually([&] { return arena->queuedCount() == 0; }));
}

} // namespace
