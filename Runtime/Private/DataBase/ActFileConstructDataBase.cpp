#include "Runtime/Private/DataBase/ActAdjustDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/PackageBlock.h"
#include "Xellib/Source/System/HashName.h"

namespace XelEngine::Component::Action {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr const char* kActTmpTable = "__tmp_adjust_csv__";

template <class Record>
std::int32_t findFile(const std::vector<ActFileRecord<Record>>& files, const void* image,
                      std::uint64_t size) {
    std::uint32_t keyHash = 0;
    std::uint64_t extent = 0;
    std::uint32_t stamp = 0;
    if (!ActFileConstructDataBase::computePackageKey(image, size, &keyHash, &extent, &stamp)) {
        return -1;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].extent == extent && files[i].stamp == stamp && files[i].keyHash == keyHash) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

template <class Record>
ActFileRecord<Record>& appendFile(std::vector<ActFileRecord<Record>>& files, const void* image,
                                  std::uint64_t size) {
    ActFileRecord<Record>& file = files.emplace_back();
    ActFileConstructDataBase::computePackageKey(image, size, &file.keyHash, &file.extent, &file.stamp);
    file.records = std::make_unique<std::vector<Record>>();
    return file;
}

template <class Record>
const std::vector<Record>& recordsAt(const std::vector<ActFileRecord<Record>>& files, std::int32_t index) {
    static const std::vector<Record> kNone;
    if (index < 0 || static_cast<std::size_t>(index) >= files.size()) {
        return kNone;
    }
    return *files[static_cast<std::size_t>(index)].records;
}

// Calls read(table) for each entry of the package registered as the temporary table.
template <class Read> void readEachEntry(const void* image, std::uint64_t size, Read read) {
    const std::optional<PackageBlock> block = PackageBlock::fromImage(image, size);
    if (!block || refuseDamagedPackage(*block, std::string("action file table \"") + block->type + "\"")) {
        return;
    }
    CsvAccesser* csv = CsvAccesser::getInstance();
    for (const PackageEntry& entry : readPackageEntries(*block)) {
        csv->registTable(entry.data, entry.size, kActTmpTable);
        read(*csv);
        csv->removeTable(kActTmpTable);
    }
}

ActTableRecord readActRow(const CsvAccesser& csv, const std::string& row) {
    auto cell = [&](const std::string& column) { return csv.getCell(kActTmpTable, row, column); };
    ActTableRecord record;
    for (std::size_t i = 0;; ++i) {
        const std::string n = std::to_string(i);
        ActionMotionEntry entry;
        entry.targetName = cell("target_name" + n);
        if (entry.targetName.empty()) {
            break;
        }
        entry.qmoName = cell("qmo_name" + n);
        entry.qmvName = cell("qmv_name" + n);
        entry.qmaName = cell("qma_name" + n);
        entry.cmpStartFrame = cell("cmp_start_frame" + n);
        entry.cmpEndFrame = cell("cmp_end_frame" + n);
        entry.cmpPlaySpeed = cell("cmp_play_speed" + n);
        entry.cmpFusion = cell("cmp_fusion" + n);
        entry.cmpLoop = cell("cmp_loop" + n);
        record.motions.push_back(std::move(entry));
    }
    record.name = cell("act_full_name");
    record.id = actionIdOf(record.name);
    record.version = 0;
    record.startFrame = stringToFloat(cell("start_frame"));
    record.endFrame = stringToFloat(cell("end_frame"));
    record.playSpeed = stringToFloat(cell("play_frame"));
    record.fusionFrame = stringToFloat(cell("fusion_frame"));
    record.isLoop = stringToInt(cell("is_loop")) != 0 ? 1 : 0;
    record.isMotExpand = stringToInt(cell("is_motexpand")) != 0 ? 1 : 0;
    for (std::size_t k = 0; k < 3; ++k) {
        record.nextFlow[k] = stringToInt(cell("next_flow" + std::to_string(k)));
        record.nextName[k] = cell("next_name" + std::to_string(k));
    }
    return record;
}

} // namespace

std::uint32_t actionIdOf(std::string_view fullName) {
    const std::size_t slash = fullName.rfind('\\');
    return Xellib::hashName(slash == std::string_view::npos ? fullName : fullName.substr(slash + 1));
}

bool ActFileConstructDataBase::computePackageKey(const void* image, std::uint64_t size,
                                                 std::uint32_t* keyHash, std::uint64_t* extent,
                                                 std::uint32_t* stamp) {
    const std::optional<PackageBlock> block = PackageBlock::fromImage(image, size);
    if (!block) {
        return false;
    }
    const std::vector<PackageEntry> entries = readPackageEntries(*block);
    if (keyHash != nullptr) {
        std::uint32_t sum = Xellib::hashName(block->type);
        for (const PackageEntry& entry : entries) {
            sum += Xellib::hashName(entry.name);
        }
        *keyHash = sum;
    }
    if (extent != nullptr) {
        *extent = entries.empty()
                      ? 0
                      : static_cast<std::uint64_t>(entries.back().data - block->image) + entries.back().size;
    }
    if (stamp != nullptr) {
        *stamp = block->stamp;
    }
    return true;
}

std::int32_t ActFileConstructDataBase::findActFile(const void* image, std::uint64_t size) const {
    Lock lock(dataBaseMutex());
    return findFile(_actFiles, image, size);
}

std::int32_t ActFileConstructDataBase::findAdjustFile(const void* image, std::uint64_t size) const {
    Lock lock(dataBaseMutex());
    return findFile(_adjustFiles, image, size);
}

std::int32_t ActFileConstructDataBase::addActFile(const void* image, std::uint64_t size) {
    Lock lock(dataBaseMutex());
    ActFileRecord<ActTableRecord>& file = appendFile(_actFiles, image, size);
    buildActTable(image, size, *file.records);
    return static_cast<std::int32_t>(_actFiles.size()) - 1;
}

std::int32_t ActFileConstructDataBase::addAdjustFile(const void* image, std::uint64_t size) {
    Lock lock(dataBaseMutex());
    ActFileRecord<ActRecord>& file = appendFile(_adjustFiles, image, size);
    buildAdjustTable(image, size, *file.records);
    return static_cast<std::int32_t>(_adjustFiles.size()) - 1;
}

const std::vector<ActTableRecord>& ActFileConstructDataBase::actFileRecords(std::int32_t index) const {
    return recordsAt(_actFiles, index);
}

const std::vector<ActRecord>& ActFileConstructDataBase::adjustFileRecords(std::int32_t index) const {
    return recordsAt(_adjustFiles, index);
}

void ActFileConstructDataBase::buildActTable(const void* image, std::uint64_t size,
                                             std::vector<ActTableRecord>& records) const {
    Lock lock(dataBaseMutex());
    records.clear();
    readEachEntry(image, size, [&](const CsvAccesser& csv) {
        for (const std::string& row : csv.getRowNames(kActTmpTable)) {
            records.push_back(readActRow(csv, row));
        }
    });
}

void ActFileConstructDataBase::buildAdjustTable(const void* image, std::uint64_t size,
                                                std::vector<ActRecord>& records) const {
    Lock lock(dataBaseMutex());
    records.clear();
    readEachEntry(image, size, [&](const CsvAccesser&) {
        std::vector<ActRecord> table;
        readAdjustTable(kActTmpTable, table);
        for (ActRecord& record : table) {
            records.push_back(std::move(record));
        }
    });
}

} // namespace XelEngine::Component::Action
