#pragma once

#include "Runtime/Private/Obj/CollisionShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace XelEngine::Component {

using Xellib::Matrix44;
using Xellib::Vector4;

// Walks the cumulative tables of a polygon-data entry block: each level is a range of the next
// table. Elements are 2 or 4 bytes wide.
struct JaggedCursor {
    struct Level {
        std::int64_t base = 0; // element index of the level's table
        std::int32_t start = 0;
        std::int32_t count = 0;
    };
    Level levels[4];
    std::int32_t current = 0;
    std::int32_t entered = 0;
    std::int32_t width = 4;
    const std::uint8_t* data = nullptr;

    std::uint32_t element(std::int64_t index) const;
    // Starts at the table whose length is the element before base.
    void reset(const std::uint8_t* block, std::int32_t elementWidth, std::int64_t base);
    // Enters item i of the current level's table; reports the next table's length (0 past three
    // levels, with an empty level).
    std::uint32_t enter(std::int32_t i);
};

// Reads a polygon-data image (faces made of an outer loop and hole loops, an optional XZ grid)
// and builds the work block the queries run on. The image is checked against its size when opened;
// build copies it into the work block, so the caller's image may go away afterwards.
// Threads: one query at a time per reader (the owning collision component's mutex).
class PolyDataReader {
public:
    struct EdgeRecord {
        Vector4 start{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 end{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
        float distance = 0.0f;
    };
    struct EntryRecord {
        std::int32_t firstFace;
        std::int32_t attribute;
        std::uint8_t enabled;
    };
    struct FaceScratch {
        std::int32_t link;
        float value;
    };

    PolyDataReader() = default;
    PolyDataReader(const PolyDataReader&) = delete;
    PolyDataReader& operator=(const PolyDataReader&) = delete;
    PolyDataReader(PolyDataReader&&) = default;
    PolyDataReader& operator=(PolyDataReader&&) = default;

    // Clears the reader, opens the image and counts faces and vertex references.
    bool measure(const void* image, std::size_t size);
    bool open(const void* image, std::size_t size);
    // Copies the opened image into the block and lays the tables out behind it.
    bool build(void* block, std::size_t blockSize);
    void clear();

    std::size_t workSize() const { return _workSize; }
    bool hasWork() const { return _work != nullptr; }
    std::int32_t entryCount() const { return _entryCount; }
    std::int32_t faceCount() const { return _faceTotal; }
    bool hasGrid() const { return _gridHeader != nullptr; }

    // Position the face cursor: an entry's faces, a face's loops (index within the entry), a loop's
    // vertex references (index within the entry).
    void enterEntry(std::int32_t entry);
    void enterFace(std::int32_t face);
    void enterLoop(std::int32_t loop);
    void setEntryAttribute(std::int32_t value, const char* name);

    void beginGridRange(float minX, float minZ, float maxX, float maxZ);
    bool nextGridItem(std::int32_t& entry, std::int32_t& faceInEntry);

    bool querySegment(CollisionContact& contact, const Vector4& start, const Vector4& end, std::int32_t mask);
    bool querySegmentPart(CollisionContact& contact, const Vector4& start, const Vector4& end,
                          std::int32_t mask);
    bool queryNearestSphere(CollisionContact& contact, const Vector4& centre, float radius);
    std::vector<CollisionContact> querySphereContacts(const Vector4& centre, float radius, std::int32_t mask);
    // The same into contacts (emptied first), whose storage a caller keeps from query to query.
    void querySphereContacts(const Vector4& centre, float radius, std::int32_t mask,
                             std::vector<CollisionContact>& contacts);
    // Loop index is global within the face (0 the outer loop).
    bool insideLoop(const Vector4& point, std::int32_t face, std::int32_t loop, float radius,
                    EdgeRecord* record);

    // Work-block views (tests and debugging).
    const Vector4* bounds() const;
    const EntryRecord* entries() const { return _entries; }
    const FaceScratch* faceScratch() const { return _scratch; }
    const float* facePoints(std::int32_t face) const { return _facePoints[face]; }
    std::int32_t faceEntry(std::int32_t face) const { return _faceEntry[face]; }
    EntryRecord* entries() { return _entries; }
    // Widened vertex reference k of a loop of a face.
    std::uint32_t vertexRef(std::int32_t face, std::int32_t loop, std::int32_t k) const;
    std::int32_t loopCountOf(std::int32_t face) const;
    std::int32_t loopSizeOf(std::int32_t face, std::int32_t loop) const;

private:
    struct FaceView {
        const std::uint8_t* block;
        std::int64_t loopTable; // element index
        std::int64_t vertexTable;
        std::int64_t refTable;
        std::int32_t firstLoop;
        std::int32_t loops;
    };

    bool openChecked(const std::uint8_t* image, std::size_t size);
    const std::uint8_t* entryBlock(std::int32_t entry, std::int64_t* length) const;
    FaceView faceView(std::int32_t face) const;
    std::uint32_t readElement(const std::uint8_t* block, std::int64_t index) const;
    Vector4 vertex(std::uint32_t ref) const;
    // Candidate faces of an XZ box, each once, handed to consider(face) most recent first.
    template <typename Consider>
    void collect(const Vector4& boxMin, const Vector4& boxMax, Consider consider);
    // Links the faces a sphere may touch, greater value first; mask null: every enabled entry.
    std::int32_t linkSphereFaces(const Vector4& centre, float radius, const std::int32_t* mask);
    // Takes the smallest (or greatest) valued face out of the list; ties keep list order.
    std::int32_t takeBest(std::int32_t& head, bool smallest);
    void link(std::int32_t face, float value, std::int32_t& head, bool smallerFirst);
    void unlinkAll(std::int32_t head);
    std::int32_t tagOf(std::int32_t entry) const;
    bool passesMask(std::int32_t entry, std::int32_t mask) const;
    bool insideFace(const Vector4& point, std::int32_t face, float radius, EdgeRecord* record);

    const std::uint8_t* _image = nullptr;
    std::size_t _imageSize = 0;
    const std::uint8_t* _nameTable = nullptr;
    const std::uint8_t* _groupTable = nullptr;
    const std::uint8_t* _entryTable = nullptr;
    const std::uint8_t* _faceData = nullptr;
    const std::uint8_t* _vertices = nullptr;
    const std::uint8_t* _gridHeader = nullptr;
    const std::uint8_t* _gridCells = nullptr;
    const std::uint8_t* _gridItems = nullptr;
    std::int32_t _nameCount = 0;
    std::int32_t _vertexCount = 0;
    std::int32_t _currentEntry = 0;
    std::int32_t _entryCount = 0;
    std::int32_t _currentFace = 0;
    std::int32_t _currentLoopCount = 0;
    std::int32_t _currentLoop = 0;
    std::int32_t _currentVertexCount = 0;
    JaggedCursor _faceCursor;
    std::int32_t _vertexRefBase = 0;
    std::int32_t _elementWidth = 4;
    float _gridOffsetX = 0.0f;
    float _gridOffsetZ = 0.0f;
    float _gridCellSize = 0.0f;
    std::int32_t _gridColumns = 0;
    std::int32_t _gridRows = 0;
    std::int32_t _gridColumn = 0;
    std::int32_t _gridRow = 0;
    std::int32_t _gridFirstColumn = 0;
    std::int32_t _gridFirstRow = 0;
    std::int32_t _gridLastColumn = -1;
    std::int32_t _gridLastRow = -1;
    std::int64_t _gridItem = 0;
    std::int64_t _gridItemEnd = 0;
    std::int64_t _gridSteps = 0;
    JaggedCursor _gridCursor;
    std::int64_t _vertexRefTotal = 0;
    std::int32_t _faceTotal = 0;
    std::size_t _workSize = 0;
    void* _work = nullptr;
    // Work-block tables.
    Vector4* _bounds = nullptr;
    const float** _facePoints = nullptr;
    std::int32_t* _faceEntry = nullptr;
    EntryRecord* _entries = nullptr;
    FaceScratch* _scratch = nullptr;
};

// Touching boxes overlap.
bool boxesOverlap(const Vector4& minA, const Vector4& maxA, const Vector4& minB, const Vector4& maxB);
Vector4 maxVector(const Vector4& a, const Vector4& b);
// Each nonzero component of offset grows by one unit in the last place of reference's component,
// away from zero.
Vector4 nudgeBeyond(const Vector4& offset, const Vector4& reference);
bool touchEdge(float& weight, Vector4& point, Vector4& normal, const PolyDataReader::EdgeRecord& edge,
               const Vector4& faceNormal, const Vector4& centre, float radius);

} // namespace XelEngine::Component
