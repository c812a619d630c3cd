#include "Runtime/Private/Obj/PolyDataReader.h"

#include "Runtime/Private/Obj/CollisionVector.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace XelEngine::Component {

using namespace CollisionVector;

namespace {

constexpr std::uint32_t kFlagBits = 0xC0000000u;
constexpr std::uint32_t kBit30 = 0x40000000u;
constexpr std::uint32_t kBit31 = 0x80000000u;
constexpr std::uint32_t kIndexBits = 0x3FFFFFFFu;
constexpr std::int64_t kGridStepLimit = 1000000;
// Cells across the data's largest coordinate: past 2^24 a float no longer tells neighbouring cells apart.
constexpr float kFinestGrid = 16777216.0f;

std::uint32_t readU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::int32_t readS32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(readU32(p));
}
std::uint16_t readU16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float readF32(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
std::size_t padTo(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}
std::uint32_t widen16(std::uint32_t v) {
    return ((v << 16) & kFlagBits) + (v & 0x3FFFu);
}
Vector4 pointAt(const float* points, std::int64_t index) {
    const float* p = points + index * 3;
    return {p[0], p[1], p[2], 0.0f};
}
void storePoint(float* points, std::int64_t index, const Vector4& v) {
    float* p = points + index * 3;
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// Work-block layout: the image copy, then the tables, each 16-byte aligned.
struct WorkLayout {
    std::size_t bounds, facePoints, faceEntry, entries, scratch, points, total;
};

WorkLayout layoutFor(std::size_t imageSize, std::int64_t faces, std::int64_t refs, std::int64_t entries) {
    WorkLayout l{};
    const auto f = static_cast<std::size_t>(faces);
    l.bounds = padTo(imageSize, 32);
    l.facePoints = l.bounds + 2 * sizeof(Vector4);
    l.faceEntry = padTo(l.facePoints + f * sizeof(const float*), 16);
    l.entries = padTo(l.faceEntry + f * sizeof(std::int32_t), 16);
    l.scratch =
        padTo(l.entries + static_cast<std::size_t>(entries) * sizeof(PolyDataReader::EntryRecord), 16);
    l.points = padTo(l.scratch + (f + 1) * sizeof(PolyDataReader::FaceScratch), 16);
    l.total = padTo(l.points + static_cast<std::size_t>(3 * faces + refs) * 3 * sizeof(float), 32);
    return l;
}

} // namespace

// ---- JaggedCursor ---------------------------------------------------------------------------------

std::uint32_t JaggedCursor::element(std::int64_t index) const {
    const std::uint8_t* p = data + index * width;
    return width == 2 ? readU16(p) : readU32(p);
}

void JaggedCursor::reset(const std::uint8_t* block, std::int32_t elementWidth, std::int64_t base) {
    data = block;
    width = elementWidth;
    current = 0;
    entered = 1;
    levels[0] = {base, 0, static_cast<std::int32_t>(element(base - 1))};
}

std::uint32_t JaggedCursor::enter(std::int32_t i) {
    if (current >= 3) {
        // No level below the fourth: an empty range instead of reading further.
        levels[3] = {levels[3].base, -1, 0};
        return 0;
    }
    const Level& level = levels[current];
    const std::int64_t n = element(level.base - 1);
    const std::uint32_t first = i > 0 ? element(level.base + i - 1) : 0;
    const std::uint32_t last = element(level.base + i);
    levels[current + 1] = {level.base + n, static_cast<std::int32_t>(first),
                           static_cast<std::int32_t>(last - first)};
    ++current;
    entered = std::max(entered, current + 1);
    return element(level.base + n - 1);
}

// ---- Opening and building -------------------------------------------------------------------------

void PolyDataReader::clear() {
    *this = PolyDataReader();
}

bool PolyDataReader::open(const void* image, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    if (bytes == nullptr || !openChecked(bytes, size)) {
        _image = nullptr;
        _imageSize = 0;
        _entryCount = 0;
        _gridHeader = nullptr;
        return false;
    }
    return true;
}

bool PolyDataReader::openChecked(const std::uint8_t* image, std::size_t size) {
    const auto fits = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    if (!fits(0, 12)) {
        return false;
    }
    const std::uint32_t flags = readU32(image);
    const std::int32_t nameCount = readS32(image + 4);
    const std::int32_t vertexCount = readS32(image + 8);
    if (nameCount < 0 || vertexCount < 0) {
        return false;
    }
    std::uint64_t offset = 12;
    if (!fits(offset, 8ull * static_cast<std::uint64_t>(nameCount))) {
        return false;
    }
    _nameTable = image + offset;
    offset += 8ull * static_cast<std::uint64_t>(nameCount);
    if (!fits(offset, 2)) {
        return false;
    }
    _groupTable = image + offset;
    const std::uint16_t groups = readU16(image + offset);
    if (!fits(offset, 2ull + 2ull * groups)) {
        return false;
    }
    const std::int32_t entryCount = groups > 0 ? readU16(image + offset + 2ull * groups) : 0;
    offset += padTo(2ull + 2ull * groups, 4);
    if (entryCount == 0 || !fits(offset, 8ull * static_cast<std::uint64_t>(entryCount))) {
        return false;
    }
    _entryTable = image + offset;
    offset += 8ull * static_cast<std::uint64_t>(entryCount);
    _faceData = image + offset;
    const std::int32_t width = (flags & 1u) != 0 ? 2 : 4;
    std::int64_t previousEnd = 0;
    std::int64_t faceTotal = 0;
    for (std::int32_t e = 0; e < entryCount; ++e) {
        const std::int64_t end = readS32(_entryTable + 8ll * e + 4);
        if (end < previousEnd || (end - previousEnd) % width != 0 ||
            !fits(offset + static_cast<std::uint64_t>(previousEnd),
                  static_cast<std::uint64_t>(end - previousEnd))) {
            return false;
        }
        // The entry block's tables must lie inside it and every loop close a polygon.
        const std::uint8_t* block = _faceData + previousEnd;
        const std::int64_t elements = (end - previousEnd) / width;
        const auto at = [block, width](std::int64_t i) -> std::int64_t {
            return width == 2 ? readU16(block + i * 2) : readU32(block + i * 4);
        };
        if (elements < 1) {
            return false;
        }
        const std::int64_t faces = at(0);
        if (faces < 0 || 1 + faces > elements) {
            return false;
        }
        std::int64_t before = 0;
        for (std::int64_t f = 0; f < faces; ++f) {
            const std::int64_t v = at(1 + f);
            if (v <= before) {
                return false; // a face without loops
            }
            before = v;
        }
        const std::int64_t loops = before;
        const std::int64_t loopBase = 1 + faces;
        if (loopBase + loops > elements) {
            return false;
        }
        before = 0;
        for (std::int64_t l = 0; l < loops; ++l) {
            const std::int64_t v = at(loopBase + l);
            if (v - before < 3) {
                return false; // a loop under three vertices
            }
            before = v;
        }
        const std::int64_t refs = before;
        const std::int64_t refBase = loopBase + loops;
        if (refBase + refs > elements) {
            return false;
        }
        for (std::int64_t r = 0; r < refs; ++r) {
            const std::uint32_t raw = static_cast<std::uint32_t>(at(refBase + r));
            const std::uint32_t ref = width == 2 ? widen16(raw) : raw;
            if ((ref & kIndexBits) >= static_cast<std::uint32_t>(vertexCount)) {
                return false;
            }
        }
        faceTotal += faces;
        previousEnd = end;
    }
    if (faceTotal > 0x3FFFFFFF) {
        return false;
    }
    offset += padTo(static_cast<std::uint64_t>(previousEnd), 4);
    if (!fits(offset, 12ull * static_cast<std::uint64_t>(vertexCount))) {
        return false;
    }
    _vertices = image + offset;
    offset += 12ull * static_cast<std::uint64_t>(vertexCount);
    _gridHeader = nullptr;
    _gridCells = nullptr;
    _gridItems = nullptr;
    if ((flags & 2u) != 0) {
        if (!fits(offset, 24)) {
            return false;
        }
        const std::uint8_t* header = image + offset;
        const float offsetX = readF32(header);
        const float offsetZ = readF32(header + 4);
        const float cellSize = readF32(header + 8);
        const std::int32_t columns = readS32(header + 12);
        const std::int32_t rows = readS32(header + 16);
        const std::uint32_t cellCount = readU32(header + 20);
        if (!std::isfinite(offsetX) || !std::isfinite(offsetZ) || !(cellSize > 0.0f) ||
            !std::isfinite(cellSize) || columns < 0 || rows < 0 ||
            static_cast<std::uint64_t>(cellCount) <
                static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows)) {
            return false;
        }
        // Cells finer than a float can resolve at the data's coordinates cannot be walked or marched.
        float extent = std::max(std::fabs(offsetX), std::fabs(offsetZ));
        for (std::int32_t v = 0; v < vertexCount; ++v) {
            const std::uint8_t* p = _vertices + 12ll * v;
            extent = std::max({extent, std::fabs(readF32(p)), std::fabs(readF32(p + 8))});
        }
        if (!(extent / cellSize <= kFinestGrid)) {
            return false;
        }
        offset += 20;
        if (!fits(offset, 4ull + 4ull * cellCount)) {
            return false;
        }
        const std::uint8_t* cells = image + offset;
        std::uint32_t before = 0;
        for (std::uint32_t c = 0; c < cellCount; ++c) {
            const std::uint32_t v = readU32(cells + 4 + 4ull * c);
            if (v < before) {
                return false;
            }
            before = v;
        }
        offset += 4ull + 4ull * cellCount;
        if (!fits(offset, 8ull * before)) {
            return false;
        }
        const std::uint8_t* items = image + offset;
        for (std::uint32_t i = 0; i < before; ++i) {
            const std::int32_t entry = readS32(items + 8ull * i);
            const std::int32_t face = readS32(items + 8ull * i + 4);
            if (entry < 0 || entry >= entryCount || face < 0) {
                return false;
            }
            const std::int64_t start = entry > 0 ? readS32(_entryTable + 8ll * (entry - 1) + 4) : 0;
            const std::uint8_t* block = _faceData + start;
            const std::int64_t faces = width == 2 ? readU16(block) : readU32(block);
            if (face >= faces) {
                return false;
            }
        }
        _gridHeader = header;
        _gridCells = cells;
        _gridItems = items;
        _gridOffsetX = offsetX;
        _gridOffsetZ = offsetZ;
        _gridCellSize = cellSize;
        _gridColumns = columns;
        _gridRows = rows;
        _gridCursor.reset(cells, 4, 1);
    }
    _image = image;
    _imageSize = size;
    _nameCount = nameCount;
    _vertexCount = vertexCount;
    _entryCount = entryCount;
    _elementWidth = width;
    return true;
}

bool PolyDataReader::measure(const void* image, std::size_t size) {
    clear();
    if (!open(image, size)) {
        return false;
    }
    std::int64_t refs = 0;
    std::int32_t faces = 0;
    for (std::int32_t e = 0; e < _entryCount; ++e) {
        enterEntry(e);
        const std::int32_t entryFaces = _faceCursor.levels[0].count;
        faces += entryFaces;
        for (std::int32_t f = 0; f < entryFaces; ++f) {
            enterFace(f);
            const JaggedCursor::Level loops = _faceCursor.levels[1];
            for (std::int32_t l = loops.start; l < loops.start + loops.count; ++l) {
                enterLoop(l);
                refs += _currentVertexCount;
            }
        }
    }
    _faceTotal = faces;
    _vertexRefTotal = refs;
    _workSize = layoutFor(_imageSize, faces, refs, _entryCount).total;
    return true;
}

void PolyDataReader::enterEntry(std::int32_t entry) {
    _currentEntry = entry;
    _faceCursor.reset(entryBlock(entry, nullptr), _elementWidth, 1);
}

void PolyDataReader::enterFace(std::int32_t face) {
    _faceCursor.current = 0;
    _faceCursor.enter(face);
    _currentFace = face;
    _currentLoopCount = _faceCursor.levels[1].count;
}

void PolyDataReader::enterLoop(std::int32_t loop) {
    _faceCursor.current = 1;
    _faceCursor.enter(loop);
    _currentLoop = loop;
    _currentVertexCount = _faceCursor.levels[2].count;
    _vertexRefBase = _faceCursor.levels[2].start;
}

const std::uint8_t* PolyDataReader::entryBlock(std::int32_t entry, std::int64_t* length) const {
    const std::int64_t start = entry > 0 ? readS32(_entryTable + 8ll * (entry - 1) + 4) : 0;
    const std::int64_t end = readS32(_entryTable + 8ll * entry + 4);
    if (length != nullptr) {
        *length = end - start;
    }
    return _faceData + start;
}

std::uint32_t PolyDataReader::readElement(const std::uint8_t* block, std::int64_t index) const {
    return _elementWidth == 2 ? readU16(block + index * 2) : readU32(block + index * 4);
}

PolyDataReader::FaceView PolyDataReader::faceView(std::int32_t face) const {
    const std::int32_t entry = _faceEntry[face];
    const std::int32_t inEntry = face - _entries[entry].firstFace;
    FaceView v{};
    v.block = entryBlock(entry, nullptr);
    const std::int64_t faces = readElement(v.block, 0);
    v.loopTable = 1;
    v.vertexTable = 1 + faces;
    const std::int64_t loops = faces > 0 ? readElement(v.block, faces) : 0;
    v.refTable = v.vertexTable + loops;
    v.firstLoop = inEntry > 0 ? static_cast<std::int32_t>(readElement(v.block, inEntry)) : 0;
    v.loops = static_cast<std::int32_t>(readElement(v.block, 1 + inEntry)) - v.firstLoop;
    return v;
}

std::int32_t PolyDataReader::loopCountOf(std::int32_t face) const {
    return faceView(face).loops;
}

std::int32_t PolyDataReader::loopSizeOf(std::int32_t face, std::int32_t loop) const {
    const FaceView v = faceView(face);
    const std::int64_t l = v.firstLoop + loop;
    const std::int64_t first = l > 0 ? readElement(v.block, v.vertexTable + l - 1) : 0;
    return static_cast<std::int32_t>(readElement(v.block, v.vertexTable + l) - first);
}

std::uint32_t PolyDataReader::vertexRef(std::int32_t face, std::int32_t loop, std::int32_t k) const {
    const FaceView v = faceView(face);
    const std::int64_t l = v.firstLoop + loop;
    const std::int64_t first = l > 0 ? readElement(v.block, v.vertexTable + l - 1) : 0;
    const std::uint32_t raw = readElement(v.block, v.refTable + first + k);
    return _elementWidth == 2 ? widen16(raw) : raw;
}

Vector4 PolyDataReader::vertex(std::uint32_t ref) const {
    const std::uint8_t* p = _vertices + 12ull * (ref & kIndexBits);
    return {readF32(p), readF32(p + 4), readF32(p + 8), 1.0f};
}

bool PolyDataReader::build(void* block, std::size_t blockSize) {
    if (_image == nullptr || block == nullptr || blockSize < _workSize) {
        return false;
    }
    auto* base = static_cast<std::uint8_t*>(block);
    std::memmove(base, _image, _imageSize);
    // From here on the reader reads its own copy.
    const std::int64_t refs = _vertexRefTotal;
    const std::int32_t faces = _faceTotal;
    if (!openChecked(base, _imageSize)) {
        return false;
    }
    _vertexRefTotal = refs;
    _faceTotal = faces;
    const WorkLayout l = layoutFor(_imageSize, faces, refs, _entryCount);
    _work = block;
    _bounds = reinterpret_cast<Vector4*>(base + l.bounds);
    _facePoints = reinterpret_cast<const float**>(base + l.facePoints);
    _faceEntry = reinterpret_cast<std::int32_t*>(base + l.faceEntry);
    _entries = reinterpret_cast<EntryRecord*>(base + l.entries);
    _scratch = reinterpret_cast<FaceScratch*>(base + l.scratch);
    auto* points = reinterpret_cast<float*>(base + l.points);
    _bounds[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    _bounds[1] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t face = 0;
    std::int64_t point = 0;
    for (std::int32_t e = 0; e < _entryCount; ++e) {
        const std::uint8_t* entryData = entryBlock(e, nullptr);
        const std::int32_t entryFaces = static_cast<std::int32_t>(readElement(entryData, 0));
        _entries[e] = {face, -1, 1};
        for (std::int32_t f = 0; f < entryFaces; ++f, ++face) {
            _faceEntry[face] = e;
            _scratch[face] = {-1, 0.0f};
            float* facePoints = points + point * 3;
            _facePoints[face] = facePoints;
            const std::int32_t loops = loopCountOf(face);
            std::int64_t edge = 3;
            for (std::int32_t loop = 0; loop < loops; ++loop) {
                const std::int32_t n = loopSizeOf(face, loop);
                const Vector4 v0 = vertex(vertexRef(face, loop, 0));
                const Vector4 v1 = vertex(vertexRef(face, loop, 1));
                const Vector4 vn = vertex(vertexRef(face, loop, n - 1));
                const Vector4 normal = normalized(cross(sub(v1, v0), sub(vn, v0)));
                Vector4 lo = v0, hi = v0;
                for (std::int32_t i = 0; i < n; ++i) {
                    const Vector4 a = vertex(vertexRef(face, loop, i));
                    const Vector4 b = vertex(vertexRef(face, loop, (i + 1) % n));
                    storePoint(facePoints, edge + i, normalized(cross(normal, sub(b, a))));
                    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z), 0.0f};
                    hi = {std::max(hi.x, a.x), std::max(hi.y, a.y), std::max(hi.z, a.z), 0.0f};
                }
                edge += n;
                if (loop == 0) {
                    storePoint(facePoints, 0, lo);
                    storePoint(facePoints, 1, hi);
                    storePoint(facePoints, 2, normal);
                    _bounds[0] = {std::min(_bounds[0].x, lo.x), std::min(_bounds[0].y, lo.y),
                                  std::min(_bounds[0].z, lo.z), 0.0f};
                    _bounds[1] = {std::max(_bounds[1].x, hi.x), std::max(_bounds[1].y, hi.y),
                                  std::max(_bounds[1].z, hi.z), 0.0f};
                }
            }
            point += edge;
        }
    }
    _scratch[faces] = {faces, 0.0f};
    return true;
}

const Vector4* PolyDataReader::bounds() const {
    return _bounds;
}

void PolyDataReader::setEntryAttribute(std::int32_t value, const char* name) {
    if (_entries == nullptr) {
        return;
    }
    const std::uint32_t hash = name != nullptr ? Xellib::hashName(name) : 0u;
    std::int32_t index = _nameCount;
    for (std::int32_t i = 0; i < _nameCount; ++i) {
        if (readU32(_nameTable + 8ll * i) == hash) {
            index = i;
            break;
        }
    }
    if (index == _nameCount) {
        return; // an unknown name names no part
    }
    for (std::int32_t e = 0; e < _entryCount; ++e) {
        if (readS32(_entryTable + 8ll * e) == index) {
            _entries[e].attribute = value;
        }
    }
}

// ---- Grid walk ------------------------------------------------------------------------------------

void PolyDataReader::beginGridRange(float minX, float minZ, float maxX, float maxZ) {
    _gridSteps = 0;
    _gridItem = 0;
    _gridItemEnd = 0;
    const float inv = 1.0f / _gridCellSize;
    // Truncation toward zero; far values saturate instead of overflowing.
    const auto cell = [inv](float value, float offset) {
        const float c = std::trunc((value + offset) * inv);
        if (!(c > -2.0e9f)) {
            return -2000000000;
        }
        return c < 2.0e9f ? static_cast<std::int32_t>(c) : 2000000000;
    };
    _gridFirstColumn = std::max(0, cell(minX, _gridOffsetX));
    _gridFirstRow = std::max(0, cell(minZ, _gridOffsetZ));
    _gridLastColumn = std::min(_gridColumns - 1, cell(maxX, _gridOffsetX));
    _gridLastRow = std::min(_gridRows - 1, cell(maxZ, _gridOffsetZ));
    if (_gridFirstColumn > _gridLastColumn || _gridFirstRow > _gridLastRow) {
        _gridRow = 0;
        _gridLastRow = -1;
        return;
    }
    _gridColumn = _gridFirstColumn - 1;
    _gridRow = _gridFirstRow;
}

bool PolyDataReader::nextGridItem(std::int32_t& entry, std::int32_t& faceInEntry) {
    while (_gridItem >= _gridItemEnd) {
        if (_gridRow > _gridLastRow || ++_gridSteps > kGridStepLimit) {
            return false;
        }
        if (++_gridColumn > _gridLastColumn) {
            _gridColumn = _gridFirstColumn;
            if (++_gridRow > _gridLastRow) {
                return false;
            }
        }
        const std::int64_t cell = static_cast<std::int64_t>(_gridRow) * _gridColumns + _gridColumn;
        _gridCursor.current = 0;
        _gridCursor.enter(static_cast<std::int32_t>(cell));
        _gridItem = _gridCursor.levels[1].start;
        _gridItemEnd = _gridItem + _gridCursor.levels[1].count;
    }
    entry = readS32(_gridItems + 8ll * _gridItem);
    faceInEntry = readS32(_gridItems + 8ll * _gridItem + 4);
    ++_gridItem;
    return true;
}

// ---- Small operations -----------------------------------------------------------------------------

bool boxesOverlap(const Vector4& minA, const Vector4& maxA, const Vector4& minB, const Vector4& maxB) {
    return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y && minA.z <= maxB.z &&
           maxA.z >= minB.z;
}

Vector4 maxVector(const Vector4& a, const Vector4& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

namespace {

float nudge(float offset, float reference) {
    if (offset == 0.0f) {
        return offset;
    }
    const std::uint32_t exponent = (std::bit_cast<std::uint32_t>(reference) >> 23) & 0xFFu;
    const float ulp =
        std::max(std::ldexp(1.0f, static_cast<int>(exponent) - 127 - 23), std::ldexp(1.0f, -126));
    return offset + (offset > 0.0f ? ulp : -ulp);
}

Vector4 minVector(const Vector4& a, const Vector4& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

} // namespace

Vector4 nudgeBeyond(const Vector4& offset, const Vector4& reference) {
    return {nudge(offset.x, reference.x), nudge(offset.y, reference.y), nudge(offset.z, reference.z),
            offset.w};
}

bool touchEdge(float& weight, Vector4& point, Vector4& normal, const PolyDataReader::EdgeRecord& edge,
               const Vector4& faceNormal, const Vector4& centre, float radius) {
    const Vector4 ab = sub(edge.end, edge.start);
    const bool beforeStart = dot(sub(centre, edge.start), ab) < 0.0f;
    const bool pastEnd = dot(sub(centre, edge.end), ab) > 0.0f;
    normal = faceNormal;
    if (beforeStart || pastEnd) {
        const Vector4 nearest = beforeStart ? edge.start : edge.end;
        const float d = std::sqrt(lengthSq(sub(centre, nearest)));
        if (d >= radius) {
            return false;
        }
        weight = (1.0f - d / radius) * 0.5f;
        point = {nearest.x, nearest.y, nearest.z, 1.0f};
        return true;
    }
    const Vector4 pb = sub(centre, edge.end);
    const Vector4 o = add(mul(edge.normal, dot(pb, edge.normal)), mul(faceNormal, dot(pb, faceNormal)));
    const float s = std::sqrt(lengthSq(o));
    if (s >= radius) {
        return false;
    }
    weight = (1.0f - s / radius) * 0.5f;
    const Vector4 u = s > 0.0f ? mul(o, 1.0f / s) : faceNormal;
    const Vector4 p = add(centre, nudgeBeyond(mul(neg(u), s), centre));
    point = {p.x, p.y, p.z, 1.0f};
    return true;
}

// ---- Queries --------------------------------------------------------------------------------------

std::int32_t PolyDataReader::tagOf(std::int32_t entry) const {
    const std::int32_t name = readS32(_entryTable + 8ll * entry);
    return name >= 0 && name < _nameCount ? readS32(_nameTable + 8ll * name + 4) : -1;
}

bool PolyDataReader::passesMask(std::int32_t entry, std::int32_t mask) const {
    const EntryRecord& record = _entries[entry];
    if (record.enabled == 0) {
        return false;
    }
    return record.attribute < 0 || (static_cast<std::uint32_t>(mask) >> (record.attribute % 32) & 1u) != 0;
}

template <typename Consider>
void PolyDataReader::collect(const Vector4& boxMin, const Vector4& boxMax, Consider consider) {
    if (_gridHeader == nullptr) {
        for (std::int32_t face = 0; face < _faceTotal; ++face) {
            consider(face);
        }
        return;
    }
    // Each face once: its link marks it collected; the chain runs most recent first.
    std::int32_t chain = _faceTotal;
    beginGridRange(boxMin.x, boxMin.z, boxMax.x, boxMax.z);
    std::int32_t entry = 0;
    std::int32_t inEntry = 0;
    while (nextGridItem(entry, inEntry)) {
        const std::int32_t face = _entries[entry].firstFace + inEntry;
        if (_scratch[face].link == -1) {
            _scratch[face].link = chain;
            chain = face;
        }
    }
    while (chain != _faceTotal) {
        const std::int32_t next = _scratch[chain].link;
        _scratch[chain].link = -1;
        consider(chain);
        chain = next;
    }
}

void PolyDataReader::link(std::int32_t face, float value, std::int32_t& head, bool smallerFirst) {
    _scratch[face].value = value;
    const float first = _scratch[head].value;
    if (smallerFirst ? value < first : value > first) {
        _scratch[face].link = head;
        head = face;
    } else {
        _scratch[face].link = _scratch[head].link;
        _scratch[head].link = face;
    }
}

void PolyDataReader::unlinkAll(std::int32_t head) {
    while (head != _faceTotal && head >= 0) {
        const std::int32_t next = _scratch[head].link;
        _scratch[head].link = -1;
        head = next;
    }
    _scratch[_faceTotal].link = _faceTotal;
}

bool PolyDataReader::insideLoop(const Vector4& point, std::int32_t face, std::int32_t loop, float radius,
                                EdgeRecord* record) {
    const FaceView v = faceView(face);
    const std::int64_t l = v.firstLoop + loop;
    const std::int64_t first = l > 0 ? readElement(v.block, v.vertexTable + l - 1) : 0;
    const std::int32_t n = static_cast<std::int32_t>(readElement(v.block, v.vertexTable + l) - first);
    std::int64_t normalBase = 3;
    for (std::int32_t earlier = 0; earlier < loop; ++earlier) {
        normalBase += loopSizeOf(face, earlier);
    }
    const float* points = _facePoints[face];
    const auto ref = [&](std::int32_t k) {
        const std::uint32_t raw = readElement(v.block, v.refTable + first + k);
        return _elementWidth == 2 ? widen16(raw) : raw;
    };
    const float tolerance = 0.02f + radius;
    float nearest = tolerance;
    if (record != nullptr) {
        record->distance = 0.0f;
    }
    const auto ok = [&](std::int32_t k) {
        const Vector4 start = vertex(ref(k));
        const Vector4 normal = pointAt(points, normalBase + k);
        const float d = dot(normal, sub(point, start));
        if (d < 0.0f && -d < nearest) {
            nearest = -d;
            if (record != nullptr) {
                record->start = {start.x, start.y, start.z, 0.0f};
                const Vector4 end = vertex(ref((k + 1) % n));
                record->end = {end.x, end.y, end.z, 0.0f};
                record->normal = normal;
                record->distance = -d;
            }
        }
        return d >= -tolerance;
    };
    const auto flagged = [&](std::int32_t k) { return (ref(k) & kFlagBits) != 0; };
    const auto bit30 = [&](std::int32_t k) { return (ref(k) & kBit30) != 0; };
    std::int32_t k = 0;
    bool okay = false;
    bool acc = true;
    bool closed = false;
    for (;;) {
        do {
            okay = ok(k);
            ++k;
        } while (okay && !flagged(k) && k < n - 1);
        if (!okay && !flagged(k)) {
            return false;
        }
        if (k == n - 1) {
            return flagged(n - 1) ? (okay || ok(n - 1)) : (okay && ok(n - 1));
        }
        // A run of flagged corners: the edges around a reflex corner are alternatives.
        acc = true;
        closed = false;
        for (;;) {
            const bool previous = acc && okay;
            acc = previous || bit30(k);
            closed = bit30(k) && previous;
            okay = ok(k);
            ++k;
            if (closed || !flagged(k) || k >= n - 1) {
                break;
            }
        }
        acc = acc && okay;
        if (!flagged(k) && !closed && !acc) {
            return false;
        }
        if (closed) {
            while (flagged(k) && k < n - 1) {
                ++k;
            }
        }
        if (k >= n - 1) {
            break;
        }
    }
    const bool m = (ref(n - 1) & kFlagBits) != kBit31;
    return (ok(n - 1) && (acc || m)) || closed || (m && acc);
}

bool PolyDataReader::insideFace(const Vector4& point, std::int32_t face, float radius, EdgeRecord* record) {
    if (!insideLoop(point, face, 0, radius, record)) {
        return false;
    }
    const std::int32_t loops = loopCountOf(face);
    for (std::int32_t hole = 1; hole < loops; ++hole) {
        if (insideLoop(point, face, hole, 0.0f, nullptr)) {
            return false;
        }
    }
    return true;
}

bool PolyDataReader::querySegment(CollisionContact& contact, const Vector4& start, const Vector4& end,
                                  std::int32_t mask) {
    if (_work == nullptr) {
        return false;
    }
    const Vector4 d = sub(end, start);
    const float length = std::sqrt(lengthSq(d));
    const float step = _gridHeader != nullptr ? 1.5f * _gridCellSize : 0.0f;
    if (length <= step || step == 0.0f) {
        return querySegmentPart(contact, start, end, mask);
    }
    // Pieces counted, not summed: a float total stops growing long before a fine grid's end. More
    // pieces than cells would only walk the same cells again, so longer pieces take over past that.
    const double cells = std::max(1.0, static_cast<double>(_gridColumns) * static_cast<double>(_gridRows));
    const double wanted = std::ceil(static_cast<double>(length) / static_cast<double>(step));
    const auto pieces = static_cast<std::int64_t>(std::min(wanted, cells));
    const float piece = wanted > cells ? static_cast<float>(static_cast<double>(length) / cells) : step;
    const Vector4 dir = mul(d, 1.0f / length);
    for (std::int64_t i = 0; i < pieces; ++i) {
        // Each piece starts exactly where the one before ended.
        const float covered = piece * static_cast<float>(i);
        const Vector4 from = add(start, mul(dir, covered));
        const Vector4 to = add(start, mul(dir, piece * static_cast<float>(i + 1)));
        if (querySegmentPart(contact, {from.x, from.y, from.z, start.w}, {to.x, to.y, to.z, end.w}, mask)) {
            contact.distance = (piece * contact.distance + covered) / length;
            return contact.distance <= 1.0f;
        }
    }
    return false;
}

std::int32_t PolyDataReader::takeBest(std::int32_t& head, bool smallest) {
    std::int32_t best = head;
    std::int32_t bestPrevious = -1;
    for (std::int32_t previous = head, at = _scratch[head].link; at != _faceTotal;
         previous = at, at = _scratch[at].link) {
        const float value = _scratch[at].value;
        if (smallest ? value < _scratch[best].value : value > _scratch[best].value) {
            best = at;
            bestPrevious = previous;
        }
    }
    const std::int32_t next = _scratch[best].link;
    _scratch[best].link = -1;
    if (bestPrevious < 0) {
        head = next;
    } else {
        _scratch[bestPrevious].link = next;
    }
    return best;
}

std::int32_t PolyDataReader::linkSphereFaces(const Vector4& centre, float radius, const std::int32_t* mask) {
    const Vector4 reach{radius, radius, radius, 0.0f};
    const Vector4 lo = sub(centre, reach);
    const Vector4 hi = add(centre, reach);
    const float inv = 1.0f / (2.0f * radius);
    std::int32_t head = _faceTotal;
    _scratch[_faceTotal].value = -1.0f;
    collect(lo, hi, [&](std::int32_t face) {
        const std::int32_t entry = _faceEntry[face];
        if (mask != nullptr ? !passesMask(entry, *mask) : _entries[entry].enabled == 0) {
            return;
        }
        const float* points = _facePoints[face];
        if (!boxesOverlap(lo, hi, pointAt(points, 0), pointAt(points, 1))) {
            return;
        }
        // s > 0: the centre lies behind the plane.
        const float s = dot(pointAt(points, 2), sub(vertex(vertexRef(face, 0, 0)), centre));
        if (-radius < s && s < radius) {
            link(face, (radius + s) * inv, head, false);
        }
    });
    return head;
}

bool PolyDataReader::querySegmentPart(CollisionContact& contact, const Vector4& start, const Vector4& end,
                                      std::int32_t mask) {
    if (_work == nullptr) {
        return false;
    }
    const Vector4 lo = minVector(start, end);
    const Vector4 hi = maxVector(start, end);
    std::int32_t head = _faceTotal;
    _scratch[_faceTotal].value = 1.1f;
    collect(lo, hi, [&](std::int32_t face) {
        if (!passesMask(_faceEntry[face], mask)) {
            return;
        }
        const float* points = _facePoints[face];
        if (!boxesOverlap(lo, hi, pointAt(points, 0), pointAt(points, 1))) {
            return;
        }
        const Vector4 n = pointAt(points, 2);
        const Vector4 v0 = vertex(vertexRef(face, 0, 0));
        const float de = dot(n, sub(end, v0));
        const float ds = dot(n, sub(start, v0));
        // Faces are one-sided: only a crossing from the front counts.
        if (de < 0.0f && ds >= 0.0f) {
            link(face, ds / (ds - de), head, true);
        }
    });
    bool hit = false;
    while (head != _faceTotal && !hit) {
        const std::int32_t face = takeBest(head, true);
        const float t = _scratch[face].value;
        const Vector4 x{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t,
                        start.z + (end.z - start.z) * t, start.w + (end.w - start.w) * t};
        if (insideFace(x, face, 0.0f, nullptr)) {
            const std::int32_t entry = _faceEntry[face];
            contact.point = x;
            contact.normal = pointAt(_facePoints[face], 2);
            contact.distance = t;
            contact.tag = tagOf(entry);
            contact.attribute = _entries[entry].attribute;
            contact.contactKind = 1;
            hit = true;
        }
    }
    unlinkAll(head);
    return hit;
}

bool PolyDataReader::queryNearestSphere(CollisionContact& contact, const Vector4& centre, float radius) {
    if (_work == nullptr || !(radius > 0.0f)) {
        return false;
    }
    std::int32_t head = linkSphereFaces(centre, radius, nullptr);
    float best = 0.0f;
    bool remembered = false;
    bool found = false;
    CollisionContact edgeContact = contact;
    while (head != _faceTotal) {
        const std::int32_t face = takeBest(head, false);
        const float value = _scratch[face].value;
        if (value < best) {
            break;
        }
        const Vector4 n = pointAt(_facePoints[face], 2);
        const float s = dot(n, sub(vertex(vertexRef(face, 0, 0)), centre));
        const Vector4 x = add(centre, nudgeBeyond(mul(n, s), centre));
        const std::int32_t entry = _faceEntry[face];
        EdgeRecord edge;
        if (!insideFace(x, face, radius, &edge)) {
            continue;
        }
        if (edge.distance == 0.0f) {
            // Inside its outline: taken at once, even after a deeper rim contact.
            contact = {x, n, value, tagOf(entry), _entries[entry].attribute, contact.reserved, 2};
            found = true;
            break;
        }
        float weight = 0.0f;
        Vector4 point, normal;
        if (touchEdge(weight, point, normal, edge, n, centre, radius) && weight > best) {
            best = weight;
            edgeContact.point = point;
            edgeContact.normal = normal;
            edgeContact.distance = weight;
            edgeContact.tag = tagOf(entry);
            edgeContact.attribute = _entries[entry].attribute;
            remembered = true;
        }
    }
    unlinkAll(head);
    if (found) {
        return true;
    }
    if (remembered) {
        edgeContact.contactKind = contact.contactKind;
        contact = edgeContact;
    }
    return remembered;
}

std::vector<CollisionContact> PolyDataReader::querySphereContacts(const Vector4& centre, float radius,
                                                                  std::int32_t mask) {
    std::vector<CollisionContact> contacts;
    querySphereContacts(centre, radius, mask, contacts);
    return contacts;
}

void PolyDataReader::querySphereContacts(const Vector4& centre, float radius, std::int32_t mask,
                                         std::vector<CollisionContact>& contacts) {
    contacts.clear();
    if (_work == nullptr || !(radius > 0.0f)) {
        return;
    }
    const std::int32_t head = linkSphereFaces(centre, radius, &mask);
    for (std::int32_t at = head; at != _faceTotal; at = _scratch[at].link) {
        const Vector4 n = pointAt(_facePoints[at], 2);
        const float s = dot(n, sub(vertex(vertexRef(at, 0, 0)), centre));
        const Vector4 x = add(centre, nudgeBeyond(mul(n, s), centre));
        const std::int32_t entry = _faceEntry[at];
        EdgeRecord edge;
        if (!insideFace(x, at, radius, &edge)) {
            continue;
        }
        CollisionContact c{x, n, _scratch[at].value, tagOf(entry), _entries[entry].attribute, -1, 2};
        if (edge.distance != 0.0f) {
            float weight = 0.0f;
            Vector4 point, normal;
            if (!touchEdge(weight, point, normal, edge, n, centre, radius)) {
                continue;
            }
            c = {point, normal, weight, tagOf(entry), _entries[entry].attribute, -1, 3};
        }
        const auto same = [&c](const CollisionContact& other) {
            return std::memcmp(&other.point, &c.point, sizeof(Vector4)) == 0 &&
                   std::memcmp(&other.normal, &c.normal, sizeof(Vector4)) == 0;
        };
        if (std::none_of(contacts.begin(), contacts.end(), same)) {
            contacts.push_back(c);
        }
    }
    unlinkAll(head);
}

} // namespace XelEngine::Component
