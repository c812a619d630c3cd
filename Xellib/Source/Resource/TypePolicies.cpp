/*
 * Supplies the functions that build typed resource objects over loaded file bytes and take them
 * apart again. Most create functions check the header, take a record and often a working block
 * from the arena, and construct the object there; a refusal gives the memory back, logs a reason
 * and answers an empty result. The flag beside a created object is false where the object still
 * points at the file bytes. addDefaultPolicies pairs each create function with its destroy
 * function and registers them, while dataPackPolicy and catPolicy return theirs to the caller.
 */
#include "Xellib/Source/Resource/TypePolicies.h"

#include "Xellib/Source/Font/FontBinary.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Material.h"
#include "Xellib/Source/Graphic/Qmd/LipSyncTrack.h"
#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/Graphic/XelTexture.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/Database.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace Xellib::Resource {

namespace {

constexpr std::uint64_t kTextureRecordSize = sizeof(Xellib::TextureRecord);

const std::uint8_t* bytes(void* data) {
    return static_cast<const std::uint8_t*>(data);
}

// A working block too large for the arena to address cannot be real.
void* allocateBlock(Arena& arena, std::uint64_t size) {
    if (size > 0xFFFFFFFFu) {
        return nullptr;
    }
    return arena.allocate(static_cast<std::size_t>(size));
}

void refuse(const char* type, const std::string& why) {
    logResourceError(std::string(type) + " not built: " + why);
}

// Constructs the record in arena memory, or answers null when the arena has no room. Such a record
// must never go to delete; dropRecord is the counterpart.
template <typename T> T* takeRecord(Arena& arena) {
    void* record = arena.allocate(sizeof(T));
    return record != nullptr ? new (record) T() : nullptr;
}

template <typename T> void dropRecord(T* object, Arena& arena) {
    object->~T();
    arena.deallocate(object);
}

// The model keeps its working block, which goes back with the record; the staging block of decoded
// vertices and indices goes back as soon as the buffers exist.
CreateResult createQmd2(void* data, std::uint32_t size, Arena& arena) {
    std::uint64_t blockSize = 0;
    std::uint64_t stagingSize = 0;
    // Parsing and sizing come before any allocation, so a corrupt image leaves nothing to give
    // back.
    try {
        CQmd2::Sections sections;
        CQmd2::parseSections(sections, bytes(data), size);
        blockSize = Qmd2::blockSize(sections);
        stagingSize = Qmd2::stagingSize(sections);
    } catch (const CorruptImage& error) {
        refuse("Qmd2", error.what());
        return {};
    }
    CQmd2* model = takeRecord<CQmd2>(arena);
    if (model == nullptr) {
        return {};
    }
    void* block = allocateBlock(arena, blockSize);
    void* staging = stagingSize != 0 ? allocateBlock(arena, stagingSize) : nullptr;
    // A null staging block is a failure only when the model asked for one.
    if (block == nullptr || (stagingSize != 0 && staging == nullptr)) {
        arena.deallocate(staging);
        arena.deallocate(block);
        dropRecord(model, arena);
        refuse("Qmd2", "no room for the working block");
        return {};
    }
    // Zero means failure here, the reverse of the construct call in createMotion.
    const std::int32_t built = model->construct(bytes(data), size, block, staging);
    arena.deallocate(staging);
    if (built == 0) {
        // The record is destroyed while its block is still allocated, in case the destructor reads
        // from it.
        dropRecord(model, arena);
        arena.deallocate(block);
        refuse("Qmd2", "a GPU buffer could not be created");
        return {};
    }
    return {model, true};
}

void destroyQmd2(void* object, Arena& arena) {
    auto* model = static_cast<CQmd2*>(object);
    // Must be read before dropRecord ends the model's life; afterwards nothing else leads to the
    // block.
    void* block = model->getBlock();
    dropRecord(model, arena);
    arena.deallocate(block);
}

// Size query, block, construct; a motion that refuses its image gives its block and record back.
template <typename T>
CreateResult createMotion(void* data, std::uint32_t size, Arena& arena, std::uint64_t blockSize,
                          const char* type) {
    // The size functions report an unreadable head as 0, so it is refused before any memory is
    // taken.
    if (blockSize == 0) {
        refuse(type, "head cut short");
        return {};
    }
    T* motion = takeRecord<T>(arena);
    if (motion == nullptr) {
        return {};
    }
    void* block = allocateBlock(arena, blockSize);
    if (block == nullptr) {
        dropRecord(motion, arena);
        refuse(type, "no room for the working block");
        return {};
    }
    if (motion->construct(bytes(data), size, block) != 0) {
        // The reason is asked of the motion itself, so it must be logged before the record is
        // dropped.
        refuse(type, motion->refusal());
        dropRecord(motion, arena);
        arena.deallocate(block);
        return {};
    }
    return {motion, true};
}

// The size is computed by the caller because the motion types name their size function
// differently.
CreateResult createQmo(void* data, std::uint32_t size, Arena& arena) {
    return createMotion<CQmo>(data, size, arena, CQmo::computeImageSize(bytes(data), size), "Qmo");
}

CreateResult createQmoExpand(void* data, std::uint32_t size, Arena& arena) {
    return createMotion<QmoExpand>(data, size, arena, QmoExpand::computeBlockSize(bytes(data), size),
                                   "QmoExpand");
}

template <typename T> void destroyMotion(void* object, Arena& arena) {
    auto* motion = static_cast<T*>(object);
    void* block = motion->block();
    dropRecord(motion, arena);
    arena.deallocate(block);
}

CreateResult createQcm(void* data, std::uint32_t size, Arena& arena) {
    return createMotion<CQcm>(data, size, arena, CQcm::computeImageSize(bytes(data), size), "Qcm");
}

// The clip tables are checked once here, so a corrupt file fails to load instead of playing.
CreateResult createLipsync(void* data, std::uint32_t size, Arena& arena) {
    // A null answer means the tables passed; otherwise it is the reason to log.
    if (const char* why = LipSyncData::check(bytes(data), size)) {
        refuse("Lipsync", why);
        return {};
    }
    LipSyncData* box = takeRecord<LipSyncData>(arena);
    if (box == nullptr) {
        return {};
    }
    // The box points into the file bytes, which therefore have to outlive it; hence the false flag
    // below.
    box->image = bytes(data);
    box->size = size;
    return {box, false};
}

CreateResult createQmv(void* data, std::uint32_t size, Arena& arena) {
    try {
        // Throws before anything is allocated, so the outer catch only has to log.
        const std::uint64_t blockSize = qmvBlockSize(bytes(data), size);
        QmvRecord* record = takeRecord<QmvRecord>(arena);
        if (record == nullptr) {
            return {};
        }
        void* block = allocateBlock(arena, blockSize);
        // A variant with no records has a block size of 0, and a null block is then valid.
        if (block == nullptr && blockSize != 0) {
            dropRecord(record, arena);
            refuse("Qmv", "no room for the working block");
            return {};
        }
        try {
            constructQmv(*record, bytes(data), size, block);
        } catch (const CorruptImage&) {
            dropRecord(record, arena);
            arena.deallocate(block);
            // The inner catch only returns the memory; the outer one logs the reason and answers
            // the empty result.
            throw;
        }
        return {record, true};
    } catch (const CorruptImage& error) {
        refuse("Qmv", error.what());
        return {};
    }
}

void destroyQmv(void* object, Arena& arena) {
    auto* record = static_cast<QmvRecord*>(object);
    // Read first, because the pointer lives in the record that goes back next. QmvRecord owns
    // nothing through a destructor, so plain deallocation is enough.
    void* block = record->block;
    arena.deallocate(record);
    arena.deallocate(block);
}

// The offset table is checked before anything is reserved: a header may claim any number of images.
template <typename T>
CreateResult buildTexture(void* data, std::uint32_t size, Arena& arena, std::uint32_t countOffset,
                          std::uint32_t tableOffset) {
    if (size < countOffset + 4) {
        refuse("Texture", "header cut short");
        return {};
    }
    const std::uint64_t count = loadU32(bytes(data) + countOffset);
    // The sum is done in 64 bits, so a huge count cannot wrap past the test. With the table at 16
    // and a count of 3, the image needs at least 28 bytes.
    if (tableOffset + 4 * count > size) {
        refuse("Texture", "offset table outside the image");
        return {};
    }
    T* texture = takeRecord<T>(arena);
    if (texture == nullptr) {
        return {};
    }
    void* records = allocateBlock(arena, kTextureRecordSize * count);
    if (records == nullptr && count != 0) {
        dropRecord(texture, arena);
        refuse("Texture", "no room for the texture records");
        return {};
    }
    if (records != nullptr) {
        // Arena memory may hold old contents, so construct is given records that start out as
        // zeros.
        std::memset(records, 0, static_cast<std::size_t>(kTextureRecordSize * count));
    }
    try {
        texture->construct(bytes(data), size, records);
    } catch (const CorruptImage& error) {
        // The texture is destroyed before the records it may already refer to.
        dropRecord(texture, arena);
        arena.deallocate(records);
        refuse("Texture", error.what());
        return {};
    }
    return {texture, true};
}

CreateResult createTexture(void* data, std::uint32_t size, Arena& arena) {
    // The four-byte mark selects the layout: count at 8 and table at 16 with it, count at 4 and
    // table at 12 without. The size test keeps memcmp inside a very short image.
    if (size >= 4 && std::memcmp(data, "QTEX", 4) == 0) {
        return buildTexture<XelTexture>(data, size, arena, 8, 16);
    }
    return buildTexture<DataTexture>(data, size, arena, 4, 12);
}

// The texture never frees a records block it was given, so it goes back here.
void destroyTexture(void* object, Arena& arena) {
    auto* texture = static_cast<Texture*>(object);
    // Record 0 sits at the start of the records block, so its address is the one to give back. It
    // must be fetched while the texture is alive, and an empty texture has no record to ask for.
    const void* records = texture->getCount() > 0 ? texture->getRecord(0) : nullptr;
    texture->~Texture();
    arena.deallocate(texture);
    arena.deallocate(const_cast<void*>(records));
}

// The object is the file bytes themselves, so its destroy function has nothing to undo.
CreateResult createBinary(void* data, std::uint32_t, Arena&) {
    return {data, false};
}

void destroyNothing(void*, Arena&) {}

CreateResult createBox(void* data, std::uint32_t, Arena& arena) {
    ImageBox* box = takeRecord<ImageBox>(arena);
    if (box == nullptr) {
        return {};
    }
    box->image = data;
    return {box, false};
}

// Serves both ImageBox and LipSyncData. No destructor runs, so a record that comes to own
// something needs its own destroy function.
void destroyBox(void* object, Arena& arena) {
    arena.deallocate(object);
}

CreateResult createFontBinary(void* data, std::uint32_t size, Arena& arena) {
    // The font takes its memory from the arena by itself, so it must be undone by
    // IFontBinary::destroy and not by dropRecord.
    Font::IFontBinary* font = Font::IFontBinary::create(bytes(data), size, arena);
    if (font == nullptr) {
        refuse("FontBinary", "glyph table does not fit its image, or no room for the record");
        return {};
    }
    return {font, false};
}

void destroyFontBinary(void* object, Arena& arena) {
    Font::IFontBinary::destroy(static_cast<Font::IFontBinary*>(object), arena);
}

CreateResult createTextData(void* data, std::uint32_t, Arena& arena) {
    ImageBox* box = takeRecord<ImageBox>(arena);
    if (box == nullptr) {
        return {};
    }
    // Here the box leads to a heap object that in turn points at the file bytes. destroyTextData
    // must therefore use delete for the inner object and the arena for the box.
    box->image = new TextData{data, 0};
    return {box, false};
}

void destroyTextData(void* object, Arena& arena) {
    auto* box = static_cast<ImageBox*>(object);
    delete static_cast<TextData*>(box->image);
    arena.deallocate(box);
}

using MaterialSet = std::vector<Material>;

CreateResult createMaterial(void* data, std::uint32_t size, Arena& arena) {
    MaterialSet* set = takeRecord<MaterialSet>(arena);
    if (set == nullptr) {
        return {};
    }
    try {
        Material::setup(*set, bytes(data), size);
    } catch (const CorruptImage& error) {
        // Also destroys the materials that setup had added before it threw.
        dropRecord(set, arena);
        refuse("Material", error.what());
        return {};
    }
    return {set, false};
}

// The engine may still point at material data of this set, so its block goes first.
void destroyMaterial(void* object, Arena& arena) {
    // Setting null storage makes the engine hand back its former block, which belongs to MemFree
    // and not to the arena.
    Xellib::MemFree(ConstantEngine::getInstance()->setReflectedStorage(nullptr, 0));
    dropRecord(static_cast<MaterialSet*>(object), arena);
}

CreateResult createDataPack(void* data, std::uint32_t size, Arena& arena) {
    // Allocation and construction are kept apart here, so that the catch below can tell a bare
    // record from a built head.
    void* record = arena.allocate(sizeof(DataPack::Head));
    if (record == nullptr) {
        refuse("DataPack", "no room in the arena for the head record");
        return {};
    }
    DataPack::Head* head = nullptr;
    try {
        head = new (record) DataPack::Head();
        // Whether the file bytes may be discarded is decided by each pack's head, not fixed for
        // the type.
        const bool discard = head->load(bytes(data), size);
        return {head, discard};
    } catch (...) {
        // A head that could not be built gives its record back; the loader logs the error.
        if (head != nullptr) {
            // head is still null if the constructor threw, and then there is no object to destroy.
            head->~Head();
        }
        arena.deallocate(record);
        throw;
    }
}

void destroyDataPack(void* object, Arena& arena) {
    dropRecord(static_cast<DataPack::Head*>(object), arena);
}

} // namespace

// Wraps computeBlockSize for callers that expect an exception instead of 0.
std::uint64_t qmoExpandBlockSize(const std::uint8_t* image, std::uint32_t size) {
    const std::uint64_t blockSize = QmoExpand::computeBlockSize(image, size);
    if (blockSize == 0) {
        throw CorruptImage("corrupt motion: header cut short or negative counts");
    }
    return blockSize;
}

std::uint64_t qmvBlockSize(const std::uint8_t* image, std::uint32_t size) {
    if (image == nullptr || size < 8) {
        throw CorruptImage("corrupt motion variant: header cut short");
    }
    const std::int32_t n = loadI32(image + 4);
    const float width = loadF32(image);
    // Written as a negated comparison so that NaN is refused too. With these limits the 64-bit sum
    // below cannot overflow.
    if (n < 0 || !(width >= 0.0f) || width > 0xFFFFFFFFu) {
        throw CorruptImage("corrupt motion variant: bad count or record size");
    }
    // The record size is stored as a float and loses its fraction: 24.9 counts as 24 bytes.
    const auto r = static_cast<std::uint64_t>(std::trunc(width));
    // One 8-byte pointer plus one record per entry: 3 records of 24 bytes take 24 + 72 = 96.
    return 8 * std::uint64_t(n) + std::uint64_t(n) * r;
}

// block must hold at least qmvBlockSize bytes for the same image; it may be null only when that
// size is 0.
void constructQmv(QmvRecord& record, const std::uint8_t* image, std::uint32_t size, void* block) {
    // Asks for 16 bytes where qmvBlockSize needs 8, because the records begin at offset 16.
    if (image == nullptr || size < 16) {
        throw CorruptImage("corrupt motion variant: header cut short");
    }
    const std::int32_t n = loadI32(image + 4);
    const float width = loadF32(image);
    if (n < 0 || !(width >= 0.0f) || width > 0x7FFFFFFF) {
        throw CorruptImage("corrupt motion variant: bad count or record size");
    }
    const auto r = static_cast<std::uint64_t>(std::trunc(width));
    // 3 records of 24 bytes need an image of at least 88 bytes; extra bytes at the end are
    // accepted.
    if (16 + std::uint64_t(n) * r > size) {
        throw CorruptImage("corrupt motion variant: records outside the image");
    }
    auto* table = static_cast<std::uint8_t**>(block);
    // The records follow the pointer table: with 3 records of 24 bytes they start at offset 24,
    // and record 1 lies at 48.
    std::uint8_t* records = static_cast<std::uint8_t*>(block) + 8 * std::size_t(n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint8_t* target = records + std::size_t(i) * r;
        // Records are copied out, so nothing in the block points back into the image.
        std::memcpy(target, image + 16 + std::size_t(i) * r, static_cast<std::size_t>(r));
        table[i] = target;
    }
    // Filled in last, so an image that is refused leaves the record unchanged.
    record.block = block;
    record.count = n;
    record.recordSize = static_cast<std::int32_t>(r);
}

Policy dataPackPolicy() {
    // A policy returned alone carries its name as a hash; the default entries leave that field 0
    // and pass their name to addPolicy.
    return {&TypeTags::DataPack, createDataPack, destroyDataPack, hashName("DataPack")};
}

Policy catPolicy() {
    return {&TypeTags::Cat, createBox, destroyBox, hashName("Cat")};
}

void System::addDefaultPolicies() {
    struct Entry {
        const char* name;
        Policy policy;
    };
    // Each destroy function must match the memory layout of its create function, so change the two
    // together.
    const Entry entries[] = {
        {"Binary", {&TypeTags::Binary, createBinary, destroyNothing, 0}},
        {"Qmd2", {&TypeTags::Qmd2, createQmd2, destroyQmd2, 0}},
        {"Qmo", {&TypeTags::Qmo, createQmo, destroyMotion<CQmo>, 0}},
        {"QmoExpand", {&TypeTags::QmoExpand, createQmoExpand, destroyMotion<QmoExpand>, 0}},
        {"Qmv", {&TypeTags::Qmv, createQmv, destroyQmv, 0}},
        {"Qcm", {&TypeTags::Qcm, createQcm, destroyMotion<CQcm>, 0}},
        {"Texture", {&TypeTags::Texture, createTexture, destroyTexture, 0}},
        {"Lipsync", {&TypeTags::Lipsync, createLipsync, destroyBox, 0}},
        {"FontBinary", {&TypeTags::FontBinary, createFontBinary, destroyFontBinary, 0}},
        {"TextData", {&TypeTags::TextData, createTextData, destroyTextData, 0}},
        {"Material", {&TypeTags::Material, createMaterial, destroyMaterial, 0}},
    };
    // database must already be set, since it is used without a null test.
    for (const Entry& entry : entries) {
        database->addPolicy(entry.name, entry.policy);
    }
}

} // namespace Xellib::Resource
