#include "Runtime/Private/Obj/PolyDataReader.h"

#include "SampleGame/Writers/PolyDataWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using TestSupport::PolyDataSpec;
using TestSupport::writePolyData;
using XelEngine::Component::CollisionContact;
using XelEngine::Component::PolyDataReader;
using Xellib::Vector4;

std::vector<std::array<float, 3>> floorAt(float y, float x0, float x1, float z0, float z1) {
    return {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
}

PolyDataSpec::Loop loopOf(PolyDataSpec& spec, const std::vector<std::array<float, 3>>& corners) {
    PolyDataSpec::Loop loop;
    for (const auto& c : corners) {
        loop.push_back(spec.addVertex(c[0], c[1], c[2]));
    }
    return loop;
}

struct Built {
    std::vector<Vector4> work;
    PolyDataReader reader;
};

// Measures and builds; the image is dropped before the reader is used, as the component does.
std::unique_ptr<Built> build(const PolyDataSpec& spec) {
    auto built = std::make_unique<Built>();
    {
        const std::vector<std::uint8_t> image = writePolyData(spec);
        if (!built->reader.measure(image.data(), image.size())) {
            return nullptr;
        }
        built->work.resize(built->reader.workSize() / sizeof(Vector4) + 1);
        if (!built->reader.build(built->work.data(), built->reader.workSize())) {
            return nullptr;
        }
    }
    return built;
}

bool linksAtRest(const PolyDataReader& reader) {
    const std::int32_t faces = reader.faceCount();
    for (std::int32_t f = 0; f < faces; ++f) {
        if (reader.faceScratch()[f].link != -1) {
            return false;
        }
    }
    return reader.faceScratch()[faces].link == faces;
}

// The fixtures: a floor, an L-shape with its reflex corner flagged, a face with a hole, stacked
// faces (a small upper one over a wide lower one).
PolyDataSpec fixtures() {
    PolyDataSpec spec;
    spec.names = {{"floor", 11}, {"lshape", 12}, {"holed", 13}, {"stack", 14}};
    spec.entries.resize(4);
    spec.entries[0].nameIndex = 0;
    spec.entries[1].nameIndex = 1;
    spec.entries[2].nameIndex = 2;
    spec.entries[3].nameIndex = 3;
    spec.addFace(0, floorAt(0, 0, 2, 0, 2));
    PolyDataSpec::Loop l =
        loopOf(spec, {{10, 0, 0}, {10, 0, 2}, {11, 0, 2}, {11, 0, 1}, {12, 0, 1}, {12, 0, 0}});
    l[3] |= 0x40000000u;
    spec.entries[1].faces.push_back({{l}});
    spec.entries[2].faces.push_back(
        {{loopOf(spec, floorAt(0, 20, 24, 0, 4)), loopOf(spec, floorAt(0, 21, 23, 1, 3))}});
    spec.addFace(3, floorAt(1, 30, 31, 0, 1));
    spec.addFace(3, floorAt(0, 30, 34, 0, 4));
    return spec;
}

TEST(PolyDataReader, OpenRefusesImagesReachingOutsideThemselves) {
    PolyDataSpec spec = fixtures();
    spec.addGrid(0, 0, 4, 10, 2);
    const std::vector<std::uint8_t> image = writePolyData(spec);
    PolyDataReader reader;
    ASSERT_TRUE(reader.measure(image.data(), image.size()));
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        ASSERT_FALSE(reader.measure(image.data(), cut)) << cut;
    }

    struct Case {
        const char* name;
        void (*spoil)(PolyDataSpec&);
    } cases[] = {
        {"no entries", [](PolyDataSpec& s) { s.entries.clear(), s.grid.reset(); }},
        {"a loop of two vertices", [](PolyDataSpec& s) { s.entries[0].faces[0].loops[0].resize(2); }},
        {"a reference past the vertices", [](PolyDataSpec& s) { s.entries[0].faces[0].loops[0][1] = 999; }},
        {"a grid item of no entry",
         [](PolyDataSpec& s) {
             s.grid->cells[0].push_back({7, 0});
         }},
        {"a grid item of no face",
         [](PolyDataSpec& s) {
             s.grid->cells[0].push_back({0, 3});
         }},
        {"a grid of no cell size", [](PolyDataSpec& s) { s.grid->cellSize = 0.0f; }},
        {"fewer cells than the grid", [](PolyDataSpec& s) { s.grid->cells.pop_back(); }},
        {"a grid cell finer than the data's coordinates", [](PolyDataSpec& s) { s.grid->cellSize = 1e-8f; }},
    };
    for (const Case& c : cases) {
        PolyDataSpec spoilt = spec;
        c.spoil(spoilt);
        const std::vector<std::uint8_t> bad = writePolyData(spoilt);
        EXPECT_FALSE(reader.measure(bad.data(), bad.size())) << c.name;
        EXPECT_EQ(reader.workSize(), 0u) << c.name;
    }

    // A block smaller than measured is refused.
    ASSERT_TRUE(reader.measure(image.data(), image.size()));
    std::vector<Vector4> work(reader.workSize() / sizeof(Vector4) + 1);
    EXPECT_FALSE(reader.build(work.data(), reader.workSize() - 1));
    EXPECT_TRUE(reader.build(work.data(), reader.workSize()));
}

TEST(PolyDataReader, SixteenBitReferencesWidenTheirFlags) {
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen);
        PolyDataSpec spec;
        spec.sixteenBit = sixteen;
        spec.names = {{"floor", 1}};
        for (int i = 0; i < 5; ++i) {
            spec.addVertex(0, 0, 0);
        }
        spec.addFace(0, floorAt(0, 0, 2, 0, 2)); // vertices 5 to 8
        spec.entries[0].faces[0].loops[0][0] |= 0x40000000u;
        spec.entries[0].faces[0].loops[0][1] |= 0xC0000000u;
        auto built = build(spec);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->reader.vertexRef(0, 0, 0), 0x40000005u);
        EXPECT_EQ(built->reader.vertexRef(0, 0, 1), 0xC0000006u);
        EXPECT_EQ(built->reader.vertexRef(0, 0, 2), 7u);
    }
}

TEST(PolyDataReader, BuildLaysOutBoundsNormalsAndNamedAttributes) {
    PolyDataSpec spec;
    spec.names = {{"far", 3}, {"other", 4}};
    spec.addFace(0, floorAt(2, 11, 13, 5, 6));
    spec.addFace(1, floorAt(2, 14, 15, 5, 6));
    spec.entries[1].nameIndex = 1;
    auto built = build(spec);
    ASSERT_TRUE(built);
    PolyDataReader& r = built->reader;
    // The bounds start at the origin.
    EXPECT_EQ(r.bounds()[0].x, 0.0f);
    EXPECT_EQ(r.bounds()[1].x, 15.0f);
    EXPECT_EQ(r.bounds()[1].y, 2.0f);
    const float* points = r.facePoints(0);
    EXPECT_EQ(points[0], 11.0f); // face minimum
    EXPECT_EQ(points[3], 13.0f); // face maximum
    EXPECT_EQ(points[7], 1.0f);  // the face looks up
    EXPECT_EQ(points[9], 1.0f);  // the first edge's inner normal points +X
    EXPECT_EQ(r.entries()[1].firstFace, 1);
    EXPECT_EQ(r.entries()[0].attribute, -1);
    EXPECT_EQ(r.entries()[0].enabled, 1);
    EXPECT_EQ(r.faceEntry(1), 1);

    r.setEntryAttribute(9, "missing");
    EXPECT_EQ(r.entries()[0].attribute, -1);
    EXPECT_EQ(r.entries()[1].attribute, -1);
    r.setEntryAttribute(9, "other");
    EXPECT_EQ(r.entries()[0].attribute, -1);
    EXPECT_EQ(r.entries()[1].attribute, 9);
}

TEST(PolyDataGrid, RangesClampAndEachFaceCountsOnce) {
    PolyDataSpec spec;
    spec.names = {{"floor", 0}};
    spec.addFace(0, floorAt(0, 0.5f, 1.5f, 0.5f, 1.5f)); // in four cells
    spec.addGrid(0, 0, 1, 3, 3);
    auto built = build(spec);
    ASSERT_TRUE(built);
    PolyDataReader& r = built->reader;
    const auto visit = [&r](float x0, float z0, float x1, float z1) {
        r.beginGridRange(x0, z0, x1, z1);
        int items = 0;
        std::int32_t entry = 0, face = 0;
        while (r.nextGridItem(entry, face)) {
            ++items;
        }
        return items;
    };
    EXPECT_EQ(visit(0, 0, 2.9f, 2.9f), 4);
    EXPECT_EQ(visit(-10, -10, 0.9f, 0.9f), 1);     // clamped to cell (0, 0)
    EXPECT_EQ(visit(-0.9f, -0.9f, 0.2f, 0.2f), 1); // truncation toward zero: column and row 0
    EXPECT_EQ(visit(5, 5, 9, 9), 0);               // wholly outside
    EXPECT_EQ(visit(-9, 0, -5, 2), 0);

    // The queries consider it once and leave every link at rest.
    CollisionContact contact;
    EXPECT_TRUE(r.querySegment(contact, {1, 1, 1, 1}, {1, -1, 1, 1}, -1));
    EXPECT_TRUE(linksAtRest(r));
    EXPECT_EQ(r.querySphereContacts({1, 0.2f, 1, 1}, 0.5f, -1).size(), 1u);
    EXPECT_TRUE(linksAtRest(r));
    EXPECT_TRUE(r.queryNearestSphere(contact, {1, 0.2f, 1, 1}, 0.5f));
    EXPECT_TRUE(linksAtRest(r));
    EXPECT_FALSE(r.querySegment(contact, {9, 1, 9, 1}, {9, -1, 9, 1}, -1));
    EXPECT_TRUE(linksAtRest(r));
}

TEST(PolyDataQuery, SegmentsHitTheNearestFrontFaceInsideItsOutline) {
    for (bool gridded : {false, true}) {
        SCOPED_TRACE(gridded);
        PolyDataSpec spec = fixtures();
        if (gridded) {
            spec.addGrid(0, 0, 4, 10, 2);
        }
        auto built = build(spec);
        ASSERT_TRUE(built);
        struct Case {
            const char* name;
            Vector4 start, end;
            bool hit;
            float t, y;
            std::int32_t tag;
        } cases[] = {
            {"starting on the plane", {1, 0, 1, 1}, {1, -1, 1, 1}, true, 0.0f, 0.0f, 11},
            {"from behind", {1, -1, 1, 1}, {1, 0, 1, 1}, false, 0, 0, 0},
            {"down through the floor", {1, 1, 1, 1}, {1, -1, 1, 1}, true, 0.5f, 0.0f, 11},
            // Slanted, so the segment's box meets the face's: the outline test decides.
            {"0.015 outside an edge", {-0.115f, 1, 1, 1}, {0.085f, -1, 1, 1}, true, 0.5f, 0.0f, 11},
            {"0.03 outside an edge", {-0.13f, 1, 1, 1}, {0.07f, -1, 1, 1}, false, 0, 0, 0},
            {"the L's notch", {11.5f, 1, 1.5f, 1}, {11.5f, -1, 1.5f, 1}, false, 0, 0, 0},
            {"the L's arm along x", {11.5f, 1, 0.5f, 1}, {11.5f, -1, 0.5f, 1}, true, 0.5f, 0.0f, 12},
            {"the L's arm along z", {10.5f, 1, 1.5f, 1}, {10.5f, -1, 1.5f, 1}, true, 0.5f, 0.0f, 12},
            {"inside the hole", {22, 1, 2, 1}, {22, -1, 2, 1}, false, 0, 0, 0},
            {"the holed face's rim", {20.5f, 1, 2, 1}, {20.5f, -1, 2, 1}, true, 0.5f, 0.0f, 13},
            {"the nearer stacked face", {30.5f, 3, 0.5f, 1}, {30.5f, -1, 0.5f, 1}, true, 0.5f, 1.0f, 14},
            {"past the upper face's outline", {33, 3, 3, 1}, {33, -1, 3, 1}, true, 0.75f, 0.0f, 14},
        };
        for (const Case& c : cases) {
            CollisionContact contact;
            EXPECT_EQ(built->reader.querySegment(contact, c.start, c.end, -1), c.hit) << c.name;
            if (c.hit) {
                EXPECT_NEAR(contact.distance, c.t, 1e-5f) << c.name;
                EXPECT_NEAR(contact.point.y, c.y, 1e-5f) << c.name;
                EXPECT_EQ(contact.tag, c.tag) << c.name;
                EXPECT_EQ(contact.contactKind, 1) << c.name;
                EXPECT_EQ(contact.normal.y, 1.0f) << c.name;
            }
            EXPECT_TRUE(linksAtRest(built->reader)) << c.name;
        }
    }
}

TEST(PolyDataQuery, LongSegmentsMarchInPiecesOfOneAndAHalfCells) {
    PolyDataSpec spec;
    spec.names = {{"floor", 0}};
    spec.addFace(0, floorAt(0, 0, 4, 0, 4));
    spec.addGrid(0, 0, 2, 2, 2);
    auto built = build(spec);
    ASSERT_TRUE(built);
    CollisionContact contact;
    // Six long, pieces of 3.0; the floor halfway through the second piece.
    ASSERT_TRUE(built->reader.querySegment(contact, {1, 4.5f, 1, 1}, {1, -1.5f, 1, 1}, -1));
    EXPECT_NEAR(contact.distance, 0.75f, 1e-5f);
    EXPECT_NEAR(contact.point.y, 0.0f, 1e-5f);
}

TEST(PolyDataQuery, LongSegmentsOverTinyCellsEndAndStillHit) {
    // Cells of 1e-8 can be told apart at the data's coordinates, but a march of 1.5e-8 over a segment
    // ten long stops advancing long before its end.
    PolyDataSpec spec;
    spec.names = {{"floor", 0}};
    spec.addFace(0, floorAt(0, 0, 4e-8f, 0, 4e-8f));
    spec.addGrid(0, 0, 1e-8f, 4, 4);
    auto built = build(spec);
    ASSERT_TRUE(built);
    CollisionContact contact;
    ASSERT_TRUE(built->reader.querySegment(contact, {2e-8f, 5, 2e-8f, 1}, {2e-8f, -5, 2e-8f, 1}, -1));
    EXPECT_NEAR(contact.distance, 0.5f, 1e-5f);
    EXPECT_FALSE(built->reader.querySegment(contact, {2e-8f, 10, 2e-8f, 1}, {2e-8f, 1, 2e-8f, 1}, -1));
    EXPECT_TRUE(linksAtRest(built->reader));
}

TEST(PolyDataQuery, MasksSkipEntriesByAttributeBit) {
    PolyDataSpec spec;
    spec.names = {{"floor", 0}};
    spec.addFace(0, floorAt(0, 0, 2, 0, 2));
    auto built = build(spec);
    ASSERT_TRUE(built);
    PolyDataReader& r = built->reader;
    CollisionContact contact;
    r.setEntryAttribute(33, "floor"); // bit 1
    EXPECT_FALSE(r.querySegment(contact, {1, 1, 1, 1}, {1, -1, 1, 1}, 1));
    EXPECT_TRUE(r.querySegment(contact, {1, 1, 1, 1}, {1, -1, 1, 1}, 2));
    EXPECT_EQ(contact.attribute, 33);
    r.entries()[0].enabled = 0;
    EXPECT_FALSE(r.querySegment(contact, {1, 1, 1, 1}, {1, -1, 1, 1}, -1));
    EXPECT_FALSE(r.queryNearestSphere(contact, {1, 0.2f, 1, 1}, 0.5f));
}

TEST(PolyDataQuery, SpheresTouchFacesAndRims) {
    PolyDataSpec spec;
    spec.names = {{"floor", 0}};
    spec.addFace(0, floorAt(0, 0, 2, 0, 2));
    spec.addFace(0, floorAt(0, 2, 4, 0, 2)); // shares the edge x = 2
    auto built = build(spec);
    ASSERT_TRUE(built);
    PolyDataReader& r = built->reader;

    // Inside the outline: kind 2 on the plane.
    std::vector<CollisionContact> list = r.querySphereContacts({1, 0.2f, 1, 1}, 0.5f, -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].contactKind, 2);
    EXPECT_NEAR(list[0].point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(list[0].distance, 0.3f, 1e-5f); // (0.5 - 0.2) / 1.0
    EXPECT_EQ(list[0].reserved, -1);

    // On the shared edge both faces give the same point and normal: one contact.
    EXPECT_EQ(r.querySphereContacts({2, 0.2f, 1, 1}, 0.5f, -1).size(), 1u);

    // Beyond the rim: kind 3, the point on the rim.
    list = r.querySphereContacts({4.3f, 0.1f, 1, 1}, 0.5f, -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].contactKind, 3);
    EXPECT_NEAR(list[0].point.x, 4.0f, 1e-5f);
    EXPECT_NEAR(list[0].point.y, 0.0f, 1e-5f);
    EXPECT_EQ(list[0].normal.y, 1.0f);
    // Past a corner the nearest point is the vertex.
    list = r.querySphereContacts({4.2f, 0.1f, -0.2f, 1}, 0.5f, -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].point.x, 4.0f);
    EXPECT_EQ(list[0].point.z, 0.0f);
    EXPECT_TRUE(r.querySphereContacts({4.6f, 0.1f, 1, 1}, 0.5f, -1).empty());

    // The nearest-sphere query keeps the caller's kind for a rim contact.
    CollisionContact contact;
    contact.contactKind = 7;
    ASSERT_TRUE(r.queryNearestSphere(contact, {4.3f, 0.1f, 1, 1}, 0.5f));
    EXPECT_EQ(contact.contactKind, 7);
    ASSERT_TRUE(r.queryNearestSphere(contact, {3, 0.1f, 1, 1}, 0.5f));
    EXPECT_EQ(contact.contactKind, 2);
    EXPECT_TRUE(linksAtRest(r));
}

TEST(PolyDataQuery, NearestSphereTakesAFaceInsideItsOutlineOverAnEarlierRim) {
    PolyDataSpec spec;
    spec.names = {{"floor", 0}};
    spec.addFace(0, floorAt(0.3f, 0, 2, 0, 2)); // deeper, reached first, only its rim touches
    spec.addFace(0, floorAt(0, 2, 4, 0, 2));
    auto built = build(spec);
    ASSERT_TRUE(built);
    CollisionContact contact;
    ASSERT_TRUE(built->reader.queryNearestSphere(contact, {2.3f, 0.1f, 1, 1}, 0.5f));
    EXPECT_EQ(contact.contactKind, 2);
    EXPECT_NEAR(contact.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(contact.distance, 0.4f, 1e-5f);
    EXPECT_TRUE(linksAtRest(built->reader));
}

TEST(PolyDataQuery, SmallOperations) {
    EXPECT_TRUE(XelEngine::Component::boxesOverlap({0, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}));
    EXPECT_FALSE(
        XelEngine::Component::boxesOverlap({0, 0, 0, 0}, {1, 1, 1, 0}, {1.1f, 0, 0, 0}, {2, 2, 2, 0}));
    const Vector4 n = XelEngine::Component::nudgeBeyond({-0.5f, 0.0f, 0.25f, 0}, {1.0f, 5.0f, 0.0f, 0});
    EXPECT_EQ(n.x, -0.5f - std::ldexp(1.0f, -23));
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.25f + std::ldexp(1.0f, -126));
}

} // namespace
