#include "Runtime/Private/Obj/Component/Action/ActManager.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/ListDataBase.h"
#include "Runtime/Private/DataBase/PackageBlock.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace XelEngine::Component::Action {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using Private::ResourceManager;

constexpr std::uint64_t kBinaryRecordSize = 864;

// A NUL-terminated text read within its field.
std::string fieldText(const std::uint8_t* field, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, width));
}

ActTableRecord readBinaryRecord(const std::uint8_t* p) {
    ActTableRecord record;
    record.name = fieldText(p, 64);
    record.id = actionIdOf(record.name);
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const std::uint8_t* s = p + 64 + 144 * slot;
        if (s[0] == 0) {
            continue;
        }
        ActionMotionEntry entry;
        entry.targetName = fieldText(s, 16);
        entry.qmoName = fieldText(s + 16, 64);
        entry.qmaName = fieldText(s + 80, 64);
        record.motions.push_back(std::move(entry));
    }
    record.startFrame = Xellib::loadF32(p + 784);
    record.endFrame = Xellib::loadF32(p + 788);
    record.playSpeed = Xellib::loadF32(p + 792);
    record.fusionFrame = Xellib::loadF32(p + 796);
    record.isLoop = Xellib::loadI32(p + 800) != 0 ? 1 : 0;
    for (std::size_t k = 0; k < 3; ++k) {
        record.nextFlow[k] = Xellib::loadI32(p + 804 + 4 * k);
        record.nextName[k] = fieldText(p + 816 + 16 * k, 16);
    }
    return record;
}

bool isBlockOfType(const PackageEntry& entry, const char* type) {
    const std::optional<PackageBlock> block = PackageBlock::fromImage(entry.data, entry.size);
    return block && block->isType(type);
}

// The engine reads the blend position of a player that is an action manager.
bool readBlendRatio(const void* player, float& x, float& y) {
    const auto* manager = dynamic_cast<const ActManager*>(static_cast<const EventPlayerBase*>(player));
    if (manager == nullptr) {
        return false;
    }
    x = manager->state().blendParameter[0];
    y = manager->state().blendParameter[1];
    return true;
}

} // namespace

ActManager::ActManager() : _impl(std::make_unique<Impl>()) {
    setBlendRatioReader(&readBlendRatio);
}

ActManager::~ActManager() {
    stopActiveEvents(nullptr);
    Lock lock(dataBaseMutex());
    ResourceManager* resources = ResourceManager::getInstance();
    for (const std::string& name : _impl->motionNames) {
        resources->release(name.c_str(), ResourceManager::kMotion);
    }
    for (const std::string& name : _impl->variantNames) {
        resources->release(name.c_str(), ResourceManager::kMotionVariant);
    }
    _impl->motionNames.clear();
    _impl->variantNames.clear();
    // The timeline belongs to a record released below.
    setTimeline(nullptr, nullptr);
}

void ActManager::registerClassNames() {
    EventPlayerBase::registerClassNames();
    registerClassName("ActManager");
}

void ActManager::onTreeChanged() {
    _impl->modelAnims.clear();
    ComponentBase* parent = getParent();
    if (parent == nullptr) {
        return;
    }
    for (ComponentBase* component : parent->getComponentsByClass("ModelAnim")) {
        if (auto* anim = dynamic_cast<ModelAnim*>(component)) {
            _impl->modelAnims.emplace_back(anim->getUserNameHash(), anim);
        }
    }
}

// ---- registration ----

void ActManager::registActData(const std::uint8_t* block, std::uint64_t size, std::int32_t version) {
    Lock lock(dataBaseMutex());
    std::vector<const std::uint8_t*> enclosing;
    registBlock(block, size, version, enclosing);
}

void ActManager::registBlock(const std::uint8_t* image, std::uint64_t size, std::int32_t version,
                             std::vector<const std::uint8_t*>& enclosing) {
    const std::optional<PackageBlock> block = PackageBlock::fromImage(image, size);
    if (!block) {
        assertReport("false", "Runtime\\Private\\Obj\\Component\\Action\\ActManager", 342);
        return;
    }
    const ComponentBase* owner = getRoot() != nullptr ? getRoot() : this;
    if (refuseDamagedPackage(*block, std::string("action package \"") + block->type + "\" of \"" +
                                         owner->getUserName() + "\"")) {
        return;
    }
    enclosing.push_back(image);
    std::vector<PackageEntry> entries = readPackageEntries(*block);
    // An entry leading back to an enclosing block would never end.
    std::erase_if(entries, [&](const PackageEntry& entry) {
        return std::find(enclosing.begin(), enclosing.end(), entry.data) != enclosing.end();
    });
    ResourceManager* resources = ResourceManager::getInstance();
    if (block->isType("actmng_orig")) {
        if (!entries.empty()) {
            const PackageEntry& first = entries.front();
            if (first.size >= 4 && isCsvTextBlock(first.data)) {
                loadActTable(image, size, version);
            } else if (first.size >= 4) {
                const std::int32_t count = Xellib::loadI32(first.data);
                const std::uint64_t fits = (first.size - 4) / kBinaryRecordSize;
                const std::uint64_t n = count <= 0 ? 0 : std::min<std::uint64_t>(count, fits);
                for (std::uint64_t i = 0; i < n; ++i) {
                    mergeTable(readBinaryRecord(first.data + 4 + kBinaryRecordSize * i), version);
                }
            }
        }
    } else if (block->isType("actmng_pkg")) {
        if (!entries.empty()) {
            registBlock(entries.front().data, entries.front().size, version, enclosing);
        }
        const std::vector<std::string> expanded = collectExpandedNames();
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const PackageEntry& entry = entries[i];
            if (isBlockOfType(entry, "actqmo_pkg") || isBlockOfType(entry, "actqmv_pkg") ||
                isBlockOfType(entry, "motblend_file")) {
                registBlock(entry.data, entry.size, version, enclosing);
            } else {
                registerMotion(entry.name, entry.data, entry.size, expanded);
            }
        }
    } else if (block->isType("actqmo_pkg")) {
        const std::vector<std::string> expanded = collectExpandedNames();
        for (const PackageEntry& entry : entries) {
            registerMotion(entry.name, entry.data, entry.size, expanded);
        }
    } else if (block->isType("actqmv_pkg")) {
        for (const PackageEntry& entry : entries) {
            resources->acquire(entry.name.c_str(), ResourceManager::kMotionVariant, entry.data, entry.size);
            _impl->variantNames.push_back(entry.name);
        }
    } else if (block->isType("motblend_file")) {
        for (const PackageEntry& entry : entries) {
            ActMotionBlendDataBase::getInstance()->loadTable(entry.data, entry.size);
        }
    } else if (block->isType("actadj_orig") || block->isType("actadj_pkg")) {
        loadAdjustTable(image, size);
    } else {
        assertReport("false", "Runtime\\Private\\Obj\\Component\\Action\\ActManager", 342);
    }
    enclosing.pop_back();
}

void ActManager::registerMotion(const std::string& name, const std::uint8_t* data, std::uint64_t size,
                                const std::vector<std::string>& expanded) {
    const bool expand = std::find(expanded.begin(), expanded.end(), name) != expanded.end();
    ResourceManager::getInstance()->acquireMotion(data, size, name.c_str(), expand);
    _impl->motionNames.push_back(name);
}

std::vector<std::string> ActManager::collectExpandedNames() const {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    };
    const ActMotionBlendDataBase* blends = ActMotionBlendDataBase::getInstance();
    for (const ActTableRecord& table : _actTables) {
        if (table.isMotExpand == 0) {
            continue;
        }
        for (const ActionMotionEntry& entry : table.motions) {
            if (entry.qmoName.empty()) {
                continue;
            }
            if (const ActMotionBlendRecord* blend = blends->find(entry.qmoName)) {
                for (const ActMotionBlendEntry& point : blend->entries) {
                    add(point.motionFile);
                }
            } else {
                add(entry.qmoName);
            }
        }
    }
    return names;
}

void ActManager::mergeTable(const ActTableRecord& record, std::int32_t version) {
    for (ActTableRecord& existing : _actTables) {
        if (existing.id == record.id) {
            if (version >= existing.version) {
                existing = record;
                existing.version = version;
            }
            return;
        }
    }
    _actTables.push_back(record);
    _actTables.back().version = version;
}

void ActManager::loadActTable(const std::uint8_t* block, std::uint64_t size, std::int32_t version) {
    Lock lock(dataBaseMutex());
    ActFileConstructDataBase* files = ActFileConstructDataBase::getInstance();
    std::int32_t index = files->findActFile(block, size);
    if (index < 0) {
        index = files->addActFile(block, size);
    }
    for (const ActTableRecord& record : files->actFileRecords(index)) {
        mergeTable(record, version);
    }
}

void ActManager::loadAdjustTable(const std::uint8_t* block, std::uint64_t size) {
    Lock lock(dataBaseMutex());
    ActFileConstructDataBase* files = ActFileConstructDataBase::getInstance();
    std::int32_t index = files->findAdjustFile(block, size);
    if (index < 0) {
        index = files->addAdjustFile(block, size);
    }
    for (const ActRecord& record : files->adjustFileRecords(index)) {
        ActRecord* target = nullptr;
        for (ActRecord& existing : _actRecords) {
            if (existing.actName == record.actName) {
                target = &existing;
                break;
            }
        }
        if (target == nullptr) {
            target = &_actRecords.emplace_back(record);
        } else {
            if (target == _impl->currentRecord) {
                // The timeline being replaced must not stay active.
                stopActiveEvents(nullptr);
                clearEventBits();
            }
            *target = record;
        }
        applyPreset(*target);
    }
    setVariableDataBase(ActAdjustEventDataBase::getInstance());
}

void ActManager::applyPreset(ActRecord& record) {
    if (record.presetName.empty()) {
        return;
    }
    const EventPriset* preset = ActAdjustEventDataBase::getInstance()->findPriset(record.presetName);
    if (preset == nullptr) {
        return;
    }
    const float factor = getActionLength(record);
    const auto mark = static_cast<std::int32_t>(Xellib::hashName(record.presetName));
    for (const sEvent& event : preset->events) {
        sEvent& added = record.events.emplace_back(event);
        added.startFrame = event.startFrame * factor;
        added.endFrame = event.endFrame * factor;
        added.presetMark = mark;
    }
}

// ---- queries ----

const ActTableRecord* ActManager::findActTable(std::string_view name) const {
    const std::uint32_t hash = Xellib::hashName(name);
    for (const ActTableRecord& table : _actTables) {
        if (table.id == hash) {
            return &table;
        }
    }
    return nullptr;
}

ActTableRecord* ActManager::findActTable(std::string_view name) {
    return const_cast<ActTableRecord*>(std::as_const(*this).findActTable(name));
}

bool ActManager::hasAction(std::string_view name) const {
    const std::uint32_t hash = Xellib::hashName(name);
    for (const ActRecord& record : _actRecords) {
        if (record.nameHash == hash) {
            return findActTable(record.refActName.empty() ? name : std::string_view(record.refActName)) !=
                   nullptr;
        }
    }
    return findActTable(name) != nullptr;
}

float ActManager::motionFrameCount(const ActTableRecord& table) const {
    const ActMotionBlendDataBase* blends = ActMotionBlendDataBase::getInstance();
    for (const ActionMotionEntry& entry : table.motions) {
        const ActMotionBlendRecord* blend = blends->find(entry.qmoName);
        if (blend == nullptr) {
            continue;
        }
        float count = -1.0f;
        for (const ActMotionBlendEntry& point : blend->entries) {
            if (const Xellib::CQmo* motion = Private::findMotion(point.motionFile.c_str())) {
                count = std::max(count, static_cast<float>(motion->getFrameCount()));
            }
        }
        return count;
    }
    if (table.motions.empty()) {
        return -1.0f;
    }
    const Xellib::CQmo* motion = Private::findMotion(table.motions.front().qmoName.c_str());
    return motion == nullptr ? -1.0f : static_cast<float>(motion->getFrameCount());
}

float ActManager::getActionLength(const ActRecord& record) const {
    if (record.totalFrame >= 0.0f) {
        return record.totalFrame;
    }
    Lock lock(dataBaseMutex());
    const ActTableRecord* table = findActTable(record.refActName);
    if (table == nullptr) {
        return -1.0f;
    }
    if (table->endFrame >= 0.0f) {
        return table->endFrame - table->startFrame;
    }
    return motionFrameCount(*table) - table->startFrame;
}

} // namespace XelEngine::Component::Action
