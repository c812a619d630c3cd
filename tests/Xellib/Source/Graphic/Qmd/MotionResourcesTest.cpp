/*
 * Drives motion files through the whole resource path: an index and its data files are written to
 * a temporary tree, the database loads them in the background, and playback objects use the
 * handles that come back. The fixture holds the arena, the system and the database that its tests
 * share, and builds them in that order because each needs the one before. A separate test calls
 * the create and destroy policies directly and counts arena blocks, so that a leak shows without
 * any loading.
 */
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/LipSyncWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/LipSyncTrack.h"
#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/Graphic/Qmd/QcmInstance.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/System.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;
namespace Tags = Xellib::Resource::TypeTags;
using Xellib::Resource::Handle;

namespace {

// The stored keys are whole steps that the position scale divides: 5 a frame over 10 gives 0.5 a
// frame, so frame 4 poses z at 2.0.
std::vector<std::uint8_t> walk() {
    return QmoWriter()
        .kind(W::kQuantised)
        .frames(30)
        .positionScale(10.0f)
        .node("ido")
        .ramp(W::kTz, 0, 5)
        .build();
}

// The lens node carries the focal length in its z translation, where one unit stands for 200 in
// the aperture's measure: 0.254 becomes 50.8.
std::vector<std::uint8_t> shot() {
    return QmoWriter()
        .frames(10)
        .camera(1.5f, 0.5f, 100.0f, 1.0f, 25.4f)
        .node("camera")
        .ramp(W::kTx, 0.0f, 1.0f)
        .node("target")
        .node("lens")
        .key(W::kTz, 0, 0.254f)
        .build();
}

// The resource database with its default policies over a data tree of motion files.
struct MotionResources : ::testing::Test {
    TestSupport::TempDir dir{true};
    // Elements of max_align_t give the arena an aligned 4 MiB block. It is declared before the
    // arena so that it is destroyed after it.
    std::vector<std::max_align_t> memory =
        std::vector<std::max_align_t>((4 << 20) / sizeof(std::max_align_t));
    std::optional<Xellib::Resource::Arena> arena;
    Xellib::Resource::System system;

    void SetUp() override {
        // Four bytes are cut from the end while the headers stay intact, so the loss shows up only
        // when sizes are checked against the image length.
        auto broken = walk();
        broken.resize(broken.size() - 4);
        TestSupport::FilesAdfWriter()
            .file("walk", "Qmo", "Motion/walk.qmo")
            .file("walkx", "QmoExpand", "Motion/walkx.qmo")
            .file("shot", "Qcm", "Motion/shot.qcm")
            .file("lines", "Lipsync", "Face/lines.bin")
            .file("broken", "Qmo", "Motion/broken.qmo")
            .file("brokenx", "QmoExpand", "Motion/brokenx.qmo")
            .file("brokencam", "Qcm", "Motion/brokencam.qcm")
            .file("brokenlines", "Lipsync", "Face/short.bin")
            .writeTo("GameData/files.adf");
        TestSupport::writeBytes("GameData/Motion/walk.qmo", walk());
        TestSupport::writeBytes("GameData/Motion/walkx.qmo", walk());
        TestSupport::writeBytes("GameData/Motion/broken.qmo", broken);
        TestSupport::writeBytes("GameData/Motion/brokenx.qmo", broken);
        // This image is well formed but has no camera block, so its refusal as a camera motion
        // comes from the type's own check and not from damage.
        TestSupport::writeBytes("GameData/Motion/brokencam.qcm", walk());
        TestSupport::writeBytes("GameData/Motion/shot.qcm", shot());
        TestSupport::writeBytes("GameData/Face/short.bin", "0123456789ABCDEF");
        TestSupport::writeBytes("GameData/Face/lines.bin",
                                TestSupport::LipSyncWriter().clip("hi").event(3, 'o').build());
        arena.emplace(memory.data(), static_cast<std::uint32_t>(memory.size() * sizeof(std::max_align_t)));
        // The system keeps the address of the arena inside the optional, so the arena must not be
        // emplaced again while the system is in use.
        system.arena = &*arena;
        system.database = Xellib::Resource::Database::create(system, "files.adf");
        ASSERT_NE(system.database, nullptr);
        system.addDefaultPolicies();
    }
    // Runs before the members are destroyed, so the database goes while its arena and memory still
    // exist.
    void TearDown() override { Xellib::Resource::destroyDatabase(system.database); }

    // Loading happens on another thread, so this polls until the handle reports loaded or 20
    // seconds pass. A timeout marks the test as failed but still returns the handle, because a
    // fatal assertion cannot be used in a function that returns a value.
    Handle loaded(const char* name, Xellib::Resource::TypeTag tag) {
        Handle handle = system.load(name, tag);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!handle.isLoaded() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(handle.isLoaded()) << name;
        return handle;
    }
};

} // namespace

TEST_F(MotionResources, EachMotionTypeLoadsAndPlays) {
    std::vector<Xellib::Matrix44> matrices(4, Xellib::Matrix44::identity());
    Xellib::CQmoInstance instance;
    instance.construct(4, nullptr);
    instance.setMatrices(matrices.data());
    instance.setMotionOrder(true);
    instance.bindMotionResource(loaded("walk", &Tags::Qmo));
    ASSERT_TRUE(instance.hasMotion());
    EXPECT_EQ(instance.getEndFrame(), 30.0f);
    // An update poses at the current frame and then advances, so the matrix shows frame 4: 4 * 5 /
    // 10 = 2.0.
    instance.setFrame(4.0f);
    instance.update(1.0f);
    EXPECT_FLOAT_EQ(matrices[0].m[2][3], 2.0f);

    // The expanded form of the same motion has no tracks but must give the same poses: frame 6
    // gives 6 * 5 / 10 = 3.0.
    instance.changeExpandedMotion(loaded("walkx", &Tags::QmoExpand), 0.0f, 0);
    EXPECT_FALSE(instance.getMotion()->hasTracks());
    instance.setFrame(6.0f);
    instance.update(1.0f);
    EXPECT_FLOAT_EQ(matrices[0].m[2][3], 3.0f);

    Xellib::CQcmInstance camera;
    camera.construct(3, nullptr);
    camera.bindCameraMotionResource(loaded("shot", &Tags::Qcm));
    camera.update(1.0f);
    // The angle is twice the arctangent of aperture over focal length, here 25.4 / 50.8 = 0.5, or
    // about 0.927 radians.
    EXPECT_NEAR(camera.getFieldOfView(), 2.0f * std::atan2(25.4f, 50.8f), 1e-6f);
    // Ten frames run from 0 to 9, so the eye gets to x = 9 and not 10.
    EXPECT_FLOAT_EQ(camera.getExtents()->x, 9.0f);

    const Handle lines = loaded("lines", &Tags::Lipsync);
    const auto* data = static_cast<const Xellib::LipSyncData*>(lines.getObject(&Tags::Lipsync));
    Xellib::LipSyncTrack track;
    std::uint8_t heard = 0;
    // The track is given the address of the pointer, not the pointer itself, so the variable has
    // to stay in scope while the track is used.
    track.setDataPlace(&data);
    track.setHandle(lines);
    track.setCallback([](std::uint8_t code, void* user) { *static_cast<std::uint8_t*>(user) = code; },
                      &heard);
    track.selectClip(Xellib::hashName("hi"));
    track.advance(0.1f);
    EXPECT_EQ(heard, 'o');
}

TEST_F(MotionResources, CorruptFilesBuildNothingAndTypedAccessSaysSo) {
    std::vector<std::pair<Handle, Xellib::Resource::TypeTag>> handles;
    for (const auto& [name, tag] :
         {std::pair{"broken", &Tags::Qmo}, std::pair{"brokenx", &Tags::QmoExpand},
          std::pair{"brokencam", &Tags::Qcm}, std::pair{"brokenlines", &Tags::Lipsync}}) {
        handles.emplace_back(system.load(name, tag), tag);
        // A request yields a handle before the content has been judged, so even a file that will
        // not build gets one here.
        EXPECT_FALSE(handles.back().first.empty()) << name;
    }
    // One loader thread in request order: once this is in, the corrupt files have been tried.
    const Handle good = loaded("walk", &Tags::Qmo);
    for (const auto& [handle, tag] : handles) {
        SCOPED_TRACE(tag->name);
        // A failed build is reported by an exception on typed access, not by a null pointer that a
        // caller could overlook.
        EXPECT_THROW(handle.getObject(tag), std::domain_error);
    }
    std::vector<Xellib::Matrix44> matrices(4);
    Xellib::CQmoInstance instance;
    instance.construct(4, nullptr);
    instance.setMatrices(matrices.data());
    instance.bindMotionResource(good);
    // The throw has to come before the current motion is replaced, so the instance keeps playing
    // the good one.
    EXPECT_THROW(instance.changeMotionResource(handles[0].first, 5.0f, 0), std::domain_error);
    EXPECT_EQ(instance.getMotion(), good.getObject(&Tags::Qmo));
}

TEST(MotionPolicies, BlocksGoBackToTheArena) {
    std::vector<std::max_align_t> memory((1 << 20) / sizeof(std::max_align_t));
    Xellib::Resource::Arena arena(memory.data(),
                                  static_cast<std::uint32_t>(memory.size() * sizeof(std::max_align_t)));
    TestSupport::TempDir dir{true};
    Xellib::Resource::System system;
    system.arena = &arena;
    system.database = Xellib::Resource::Database::create(system, "files.adf");
    ASSERT_NE(system.database, nullptr);
    system.addDefaultPolicies();
    // The database and its policies may hold blocks of their own, so later counts are compared
    // with this baseline and not with zero.
    const std::size_t before = arena.liveBlockCount();
    for (auto tag : {&Tags::Qmo, &Tags::QmoExpand}) {
        SCOPED_TRACE(tag->name);
        auto image = walk();
        const auto* policy = system.database->policyByTag(tag);
        ASSERT_NE(policy, nullptr);
        const auto made = policy->create(image.data(), static_cast<std::uint32_t>(image.size()), arena);
        ASSERT_NE(made.object, nullptr);
        EXPECT_TRUE(made.discardData);
        // Both tags produce an object that can be read as a CQmo, which is why one loop serves the
        // two policies.
        EXPECT_EQ(static_cast<Xellib::CQmo*>(made.object)->getFrameCount(), 30);
        policy->destroy(made.object, arena);
        EXPECT_EQ(arena.liveBlockCount(), before);
        // One missing byte is enough for a refusal, and a refused build must hand back whatever it
        // had taken from the arena.
        image.resize(image.size() - 1);
        EXPECT_EQ(policy->create(image.data(), static_cast<std::uint32_t>(image.size()), arena).object,
                  nullptr);
        EXPECT_EQ(arena.liveBlockCount(), before);
    }
    Xellib::Resource::destroyDatabase(system.database);
}
