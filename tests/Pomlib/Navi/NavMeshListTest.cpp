/*
 * Builds small navigation meshes with a writer and checks CNavMeshList's loading, path search and
 * nearest-polygon lookup. A mesh reaches the list as one binary blob, which LoadMesh validates as
 * a whole and later queries read in place, so the blob has to outlive its use. Queries that cannot
 * be answered give an empty path, -1 or null instead of failing. The last tests look at the memory
 * manager, whose records are shared by the whole process, so they must leave it as they found it.
 */
#include "Pomlib/Navi/NavMeshList.h"

#include "SampleGame/Writers/NavMeshWriter.h"
#include "Xellib/Source/System/Memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using TestSupport::NavMeshWriter;

namespace {

using Path = std::vector<std::int32_t>;

class NavMesh : public ::testing::Test {
protected:
    // Loads the writer's blob into the list; the blob is kept alive by the fixture.
    const CNavigationManager::Cell* load(NavMeshWriter& w) {
        // Growing the outer vector moves the inner ones, which keep their heap buffers, so
        // pointers into blobs loaded earlier stay valid.
        _blobs.push_back(w.build());
        return list.LoadMesh(_blobs.back().data(), _blobs.back().size());
    }
    Path path(int from, int to) {
        // The 99 is a marker: a FindPath that returned without clearing its output would show it,
        // where an empty start would hide the mistake.
        Path out{99};
        list.FindPath(from, to, out);
        return out;
    }

    // Polygons 0-1-2 in a row, linked both ways at cost 1.
    static NavMeshWriter row() {
        NavMeshWriter w;
        for (int i = 0; i < 3; ++i) {
            w.square(float(i), 0.0f, float(i + 1), 1.0f, 0.0f);
        }
        w.linkBoth(0, 1, 1.0f);
        w.linkBoth(1, 2, 1.0f);
        return w;
    }

    CNavMeshList list;
    std::vector<std::vector<std::uint8_t>> _blobs;
};

TEST_F(NavMesh, FindsTheLinkedPathInWalkingOrder) {
    NavMeshWriter w = row();
    ASSERT_NE(load(w), nullptr);
    EXPECT_EQ(path(0, 2), (Path{0, 1, 2}));
    EXPECT_EQ(path(2, 0), (Path{2, 1, 0}));
    // Start and goal in the same polygon give an empty path, not a path of one, so callers cannot
    // tell this case from "no route" by the result alone.
    EXPECT_EQ(path(2, 2), Path{});
}

TEST_F(NavMesh, PolygonRecordsAreReadInPlace) {
    NavMeshWriter w = row();
    EXPECT_EQ(list.PolygonRecord(0), nullptr); // no mesh yet
    ASSERT_NE(load(w), nullptr);
    const std::uint8_t* second = list.PolygonRecord(1);
    ASSERT_NE(second, nullptr);
    float x = 0.0f;
    std::memcpy(&x, second, sizeof x);
    // A record begins with the x of the polygon's centre. Polygon 1 spans x from 1 to 2, hence
    // 1.5.
    EXPECT_EQ(x, 1.5f);
    // The indices just outside either end of the three polygons.
    for (int outside : {-1, 3}) {
        EXPECT_EQ(list.PolygonRecord(outside), nullptr) << outside;
    }
}

TEST_F(NavMesh, TheSmallerCostSumWinsOverFewerPolygons) {
    NavMeshWriter w;
    for (int i = 0; i < 4; ++i) {
        w.square(float(i), 0.0f, float(i + 1), 1.0f, 0.0f);
    }
    // The direct link costs 10, the way through polygons 1 and 2 costs 1 + 1 + 1 = 3, so the
    // longer list wins.
    w.linkBoth(0, 3, 10.0f);
    w.linkBoth(0, 1, 1.0f);
    w.linkBoth(1, 2, 1.0f);
    w.linkBoth(2, 3, 1.0f);
    ASSERT_NE(load(w), nullptr);
    EXPECT_EQ(path(0, 3), (Path{0, 1, 2, 3}));
}

TEST_F(NavMesh, NeverEntersPolygonsOfTheAvoidKind) {
    // The list avoids kind 0: the cheap route over polygon 1 is closed, the dear one over 3 remains.
    NavMeshWriter w;
    w.square(0, 0, 1, 1, 0);
    // The last argument gives polygon 1 the kind 0. The route through it would cost 2 against 10
    // over polygon 3, so cost alone would choose it.
    w.square(1, 0, 2, 1, 0, '\0');
    w.square(2, 0, 3, 1, 0);
    w.square(1, 1, 2, 2, 0);
    w.linkBoth(0, 1, 1.0f);
    w.linkBoth(1, 2, 1.0f);
    w.linkBoth(0, 3, 5.0f);
    w.linkBoth(3, 2, 5.0f);
    ASSERT_NE(load(w), nullptr);
    EXPECT_EQ(path(0, 2), (Path{0, 3, 2}));
    EXPECT_EQ(path(2, 0), (Path{2, 3, 0}));
}

TEST_F(NavMesh, ACellImprovedManyTimesInOneWaveWaitsOnce) {
    // Every middle polygon improves every sink in the same wave: 16 improvements in a mesh of 9.
    NavMeshWriter w;
    const int start = w.square(0, 0, 1, 1, 0);
    std::vector<int> middles, sinks;
    for (int i = 0; i < 4; ++i) {
        middles.push_back(w.square(1, float(i), 2, float(i + 1), 0));
        // The links leaving start cost 10, 9, 8 and 7, so a sink's sum drops from 11 to 10, 9 and
        // 8 as the middles are handled in turn, and the last middle is the best.
        w.link(start, middles.back(), float(10 - i));
    }
    for (int i = 0; i < 4; ++i) {
        sinks.push_back(w.square(2, float(i), 3, float(i + 1), 0));
    }
    for (int m : middles) {
        for (int s : sinks) {
            w.link(m, s, 1.0f);
            w.link(s, m, 1.0f);
        }
        w.link(m, start, 1.0f);
    }
    ASSERT_NE(load(w), nullptr);
    // The links from the middles back to start all cost 1 and cannot decide between them. The
    // expected middle follows from the costs of the links leaving start, so the search spreads
    // from the destination towards the first polygon.
    for (int s : sinks) {
        EXPECT_EQ(path(s, start), (Path{s, middles.back(), start}));
    }
}

TEST_F(NavMesh, IndicesThatNameNoPolygonGiveNoPath) {
    NavMeshWriter w = row();
    ASSERT_NE(load(w), nullptr);
    // A good search runs first, so the bad indices meet a list that already holds the state of an
    // earlier result.
    ASSERT_EQ(path(0, 2).size(), 3u);
    // 3 is the first index past the mesh. The large ones change when narrowed to 16 bits: 40000
    // turns negative if signed, and 70000 wraps to 4464. The check has to see the full value.
    for (int bad : {-1, 3, 40000, 65535, 70000}) {
        EXPECT_EQ(path(0, bad), Path{}) << bad;
        EXPECT_EQ(path(bad, 2), Path{}) << bad;
    }
}

TEST_F(NavMesh, WithoutOutlineDataAnswersNothing) {
    NavMeshWriter w = row();
    w.withOutlines(false);
    // A mesh without outlines still loads, but both kinds of query then refuse to answer.
    ASSERT_NE(load(w), nullptr);
    EXPECT_EQ(list.NearestPolygon(0.5f, 1.0f, 0.5f), -1);
    EXPECT_EQ(path(0, 2), Path{});
}

TEST_F(NavMesh, AnEmptyOrClearedListAnswersNothing) {
    EXPECT_EQ(list.NearestPolygon(0.5f, 1.0f, 0.5f), -1);
    EXPECT_EQ(path(0, 2), Path{});
    NavMeshWriter w = row();
    ASSERT_NE(load(w), nullptr);
    list.Clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.NearestPolygon(0.5f, 1.0f, 0.5f), -1);
}

TEST_F(NavMesh, NearestPolygonPrefersTheFloorUnderThePoint) {
    NavMeshWriter w;
    // 0: a sphere near the probe with its floor elsewhere; 1: a wide floor; 2: a floor 4 m above it.
    w.polygon(11, 0, 9, 3);
    // This floor begins at x = 10, so the first probe at (9, 1, 9) is not over it, though it lies
    // about 2.2 from the sphere's centre and inside the radius of 3. The centre of floor 1 is
    // about 5.7 away.
    w.outline(0, {{10, 0, 8}, {10, 0, 10}, {12, 0, 10}, {12, 0, 8}});
    w.square(0, 0, 10, 10, 0);
    w.square(0, 0, 10, 10, 4);
    // 3 and 4: spheres over edges and a downward-facing floor, far from the others.
    w.polygon(50, 0, 50, 5);
    // Two corners enclose no area, so polygon 3 can be found by its sphere but not by a floor.
    w.outline(3, {{49, 0, 49}, {51, 0, 51}});
    w.polygon(53, 0, 50, 5);
    // These corners turn the opposite way from polygon 0's, which makes the floor face down.
    w.outline(4, {{52, 0, 49}, {54, 0, 49}, {54, 0, 51}, {52, 0, 51}});
    ASSERT_NE(load(w), nullptr);
    struct Case {
        float x, y, z;
        int expected;
    } cases[] = {
        {9, 1, 9, 1},      // over floor 1 although sphere 0's centre is nearer
        {5, 1, 5, 1},      // between two floors: the lower is nearer
        {5, 3, 5, 2},      // the upper is nearer
        {5, 6, 5, 2},      // above both
        {5, -1, 5, 1},     // below both: the line counts both ways
        {100, 0, 100, -1}, // in no sphere
        {50.5f, 0, 50, 3}, // spheres only: the nearest centre
        {52.5f, 0, 50, 4}, // a downward floor is never hit
    };
    // Over floors the vertical distance decides: from y = 3 the floors at 0 and 4 are 3 and 1
    // away, so polygon 2 wins. With no floor hit, the nearest centre among the spheres holding the
    // point does: x = 50.5 is 0.5 from polygon 3 and 2.5 from polygon 4.
    for (const Case& c : cases) {
        EXPECT_EQ(list.NearestPolygon(c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(NavMesh, RefusesDamagedBlobsWithALogLine) {
    using Damage = std::function<void(std::vector<std::uint8_t>&, const NavMeshWriter::Layout&)>;
    // Writes the lowest byte first, whatever the host's own order: 100000 becomes a0 86 01 00.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        }
    };
    // Copies the float's bits unchanged, so a value that is not a number reaches the blob as such.
    auto putF = [&](std::vector<std::uint8_t>& b, std::size_t at, float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(b, at, bits);
    };
    // Each case breaks one field of an otherwise good mesh of three polygons, so neighbour 7 or
    // vertex 200 names something it does not have. The not-a-number cost needs its own case,
    // because a test for "less than zero" is false for it.
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {
        {"truncated header", [](auto& b, auto&) { b.resize(40); }},
        {"polygons past the end", [&](auto& b, auto&) { put32(b, 12, std::uint32_t(b.size()) - 20); }},
        {"polygon count too large", [](auto& b, auto&) { b[8] = 200; }},
        {"link to no polygon", [](auto& b, auto& l) { b[l.neighbours] = 7; }},
        {"negative first link", [&](auto& b, auto& l) { put32(b, l.polygons + 16, 0xffffffffu); }},
        {"links past the end", [&](auto& b, auto& l) { put32(b, l.polygons + 20, 100000u); }},
        {"negative cost", [&](auto& b, auto& l) { putF(b, l.costs, -1.0f); }},
        {"cost not a number", [&](auto& b, auto& l) { putF(b, l.costs, std::nanf("")); }},
        {"outlines past the end", [&](auto& b, auto&) { put32(b, 32, std::uint32_t(b.size())); }},
        {"outline corner past the list", [&](auto& b, auto& l) { b[l.outlines + 3] = 0xff; }},
        {"corner is no vertex", [](auto& b, auto& l) { b[l.vertexIndices] = 200; }},
        {"vertex count too large", [&](auto& b, auto&) { put32(b, 44, 100000u); }},
    };
    for (const auto& c : cases) {
        // The blob is built anew for each case, so one damage cannot hide behind another.
        NavMeshWriter w = row();
        std::vector<std::uint8_t> blob = w.build();
        c.damage(blob, w.layout());
        CNavMeshList fresh;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(fresh.LoadMesh(blob.data(), blob.size()), nullptr) << c.name;
        // Pushes buffered log text out before the capture is read.
        std::fflush(stdout);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("navigation mesh refused"), std::string::npos)
            << c.name;
        EXPECT_EQ(fresh.size(), 0u) << c.name;
    }
}

TEST_F(NavMesh, WithoutCellsTheMeshAnswersNothing) {
    std::vector<void*> held;
    // Takes one-byte blocks until the allocator refuses, so that LoadMesh cannot get memory for
    // its own arrays even though the blob itself is good.
    while (void* block = Xellib::MemAlign(16, 1, "f", "g", 1)) {
        held.push_back(block);
    }
    NavMeshWriter w = row();
    EXPECT_EQ(load(w), nullptr);
    EXPECT_EQ(list.NearestPolygon(0.5f, 1.0f, 0.5f), -1);
    EXPECT_EQ(path(0, 2), Path{});
    // The allocator is shared by the process. Blocks left behind would starve later tests and be
    // counted by the live-record check below.
    for (void* block : held) {
        Xellib::MemFree(block);
    }
}

TEST_F(NavMesh, TheManagerFreesItsArraysWithTheEntry) {
    // Walks every slot of the memory manager and counts those in use. It also expects each live
    // record to come from the navigation source, so a block left over from elsewhere fails here by
    // name.
    auto liveRecords = [] {
        int live = 0;
        for (std::uint32_t i = 0; i < Xellib::Memory::kCapacity; ++i) {
            Xellib::MemoryRecord record;
            if (Xellib::Memory::getInstance()->getRecord(int(i), record) && record.base != nullptr) {
                EXPECT_STREQ(record.sourceFile, "Pomlib\\Navi\\Navigation");
                ++live;
            }
        }
        return live;
    };
    NavMeshWriter w = row();
    ASSERT_NE(load(w), nullptr);
    // A loaded mesh owns three arrays, and Clear must give all of them back.
    EXPECT_EQ(liveRecords(), 3);
    list.Clear();
    EXPECT_EQ(liveRecords(), 0);
}

} // namespace
