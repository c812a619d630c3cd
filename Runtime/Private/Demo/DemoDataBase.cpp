#include "Runtime/Private/Demo/DemoDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/PackageBlock.h"
#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace XelEngine {
namespace {

using Private::ResourceManager;
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr const char* kDemoTable = "_tmp_demo_name_";
constexpr const char* kCastTable = "_tmp_cast_name_";
constexpr const char* kListTable = "_tmp_list_name_";
constexpr const char* kRegEventTable = "_tmp_reg_evt_name_";
constexpr const char* kSetEventTable = "_tmp_set_evt_name_";
constexpr const char* kCastListEvent = "cast_list_event";
constexpr const char* kCastActFiles = "cast_act_files";

Xellib::Vector4 toVector(const SyntaxVector& v) {
    return {v[0], v[1], v[2], v[3]};
}

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The end of the last directory entry's data: the package's size. None when the package has no
// entries, or when its directory or that entry reach past the image (a cut file).
std::optional<std::uint64_t> packageExtent(const PackageBlock& block) {
    if (block.count <= 0) {
        return std::nullopt;
    }
    const std::uint64_t directoryEnd =
        PackageBlock::kHeaderSize + PackageBlock::kEntrySize * static_cast<std::uint64_t>(block.count);
    if (directoryEnd > block.imageSize) {
        return std::nullopt;
    }
    const std::uint8_t* last = block.image + directoryEnd - PackageBlock::kEntrySize;
    const auto offset = static_cast<std::int32_t>(readU32(last + 64));
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + readU32(last + 68);
    if (offset < 0 || end > block.imageSize) {
        return std::nullopt;
    }
    return end;
}

// The cast index after a cast sub-block's type prefix: decimal digits only, else none.
std::optional<std::size_t> castIndexOf(std::string_view type, std::size_t prefix) {
    const std::string_view digits = type.substr(std::min(prefix, type.size()));
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(stringToInt(digits));
}

DemoFileCopy copyBlock(const void* data, std::uint32_t size) {
    DemoFileCopy copy;
    EngineMemory* memory = getEngineMemory();
    if (memory == nullptr || data == nullptr || size == 0) {
        return copy;
    }
    copy.data = static_cast<std::uint8_t*>(memory->allocCpu(size, 32));
    if (copy.data != nullptr) {
        std::memcpy(copy.data, data, size);
        copy.size = size;
    }
    return copy;
}

void freeBlock(DemoFileCopy& copy) {
    if (copy.data != nullptr) {
        if (EngineMemory* memory = getEngineMemory()) {
            memory->free(copy.data);
        }
    }
    copy = {};
}

void freeActFiles(DemoCastActFile& files) {
    freeBlock(files.listTable);
    freeBlock(files.eventTable);
    for (DemoFileCopy& package : files.actPackages) {
        freeBlock(package);
    }
    files.actPackages.clear();
}

// (list index, cast index) of a cutscene's cast in per-cutscene lists, -1 each when absent.
template <typename List, typename Cast>
std::pair<std::int32_t, std::int32_t> findInLists(const std::vector<List>& lists, std::string_view demoName,
                                                  std::string_view castName, std::string Cast::*nameOf) {
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (lists[l].name != demoName) {
            continue;
        }
        const auto& casts = lists[l].casts;
        for (std::size_t c = 0; c < casts.size(); ++c) {
            if (casts[c].*nameOf == castName) {
                return {static_cast<std::int32_t>(l), static_cast<std::int32_t>(c)};
            }
        }
        return {static_cast<std::int32_t>(l), -1};
    }
    return {-1, -1};
}

std::string indexed(const char* base, std::size_t i) {
    return base + std::to_string(i);
}

// The file-list sub-blocks: each sub-entry registered (or shared) under its name and type.
void registFiles(const std::vector<PackageEntry>& files, int firstType, bool alternate, DemoData& record) {
    ResourceManager* resources = ResourceManager::getInstance();
    int type = firstType;
    for (const PackageEntry& file : files) {
        resources->acquire(file.name.c_str(), type, file.data, file.size);
        std::vector<std::string>* names = nullptr;
        switch (type) {
        case ResourceManager::kModel:
            names = &record.modelFiles;
            break;
        case ResourceManager::kTexture:
            names = &record.textureFiles;
            break;
        case ResourceManager::kMotion:
            names = &record.motionFiles;
            break;
        case ResourceManager::kMotionVariant:
            names = &record.variantFiles;
            break;
        default:
            names = &record.cameraMotionFiles;
            break;
        }
        names->push_back(file.name);
        if (alternate) {
            type = type == ResourceManager::kModel ? ResourceManager::kTexture : ResourceManager::kModel;
        }
    }
}

void registSubBlock(const PackageEntry& entry, DemoData& record) {
    const std::optional<PackageBlock> block = PackageBlock::fromEntry(entry);
    if (!block) {
        return;
    }
    const std::vector<PackageEntry> files = readPackageEntries(*block);
    const std::string_view type = block->type;
    if (type == "mdl_tex_files") {
        registFiles(files, ResourceManager::kModel, true, record);
    } else if (type == "qmo_files") {
        registFiles(files, ResourceManager::kMotion, false, record);
    } else if (type == "qmv_files") {
        registFiles(files, ResourceManager::kMotionVariant, false, record);
    } else if (type == "cam_mot_files") {
        registFiles(files, ResourceManager::kCameraMotion, false, record);
    } else {
        const bool tables = type.find(kCastListEvent) != std::string_view::npos;
        const bool acts = !tables && type.find(kCastActFiles) != std::string_view::npos;
        if (!tables && !acts) {
            return;
        }
        const std::optional<std::size_t> index =
            castIndexOf(type, tables ? std::strlen(kCastListEvent) : std::strlen(kCastActFiles));
        const std::vector<DemoCast*> casts = DemoCastDataBase::getInstance()->getCasts(record.name);
        // An index naming no cast of the cutscene leaves the sub-block out.
        if (!index || *index >= casts.size()) {
            return;
        }
        const std::string& castName = casts[*index]->cast_name;
        DemoActFileDataBase* actFiles = DemoActFileDataBase::getInstance();
        if (tables) {
            if (files.size() >= 2) {
                actFiles->setEventTables(record.name, castName, files[0].data, files[0].size, files[1].data,
                                         files[1].size);
            }
        } else {
            for (const PackageEntry& file : files) {
                actFiles->addActFile(record.name, castName, file.data, file.size);
            }
        }
    }
}

// The CSV entry: the five tables read into the data bases; returns the cutscene's new record.
DemoData* registTables(DemoDataBase& dataBase, const PackageEntry& entry, const std::string& name) {
    CsvAccesser* csv = CsvAccesser::getInstance();
    const std::vector<std::string> names{kDemoTable, kCastTable, kListTable, kRegEventTable, kSetEventTable};
    // A text with fewer tables must not leave the previous package's tables in their place.
    for (const std::string& table : names) {
        csv->removeTable(table);
    }
    csv->registTable(entry.data, entry.size, names);
    dataBase.loadDemoTable(kDemoTable, name);
    DemoCastDataBase::getInstance()->loadCastTable(kCastTable, name);
    DemoListDataBase* lists = DemoListDataBase::getInstance();
    DemoEventDataBase* events = DemoEventDataBase::getInstance();
    lists->loadTable(kListTable, 2, false);
    events->loadTable(kRegEventTable, lists, 2, false);
    DemoData* record = dataBase.findDemo(name);
    if (record != nullptr) {
        createEventsFromTable(kSetEventTable, record->events, *events, lists);
    }
    return record;
}

} // namespace

// ---- DemoDataBase ----

DemoDataBase* DemoDataBase::getInstance() {
    return &Xellib::Singleton<DemoDataBase>::instance();
}

DemoDataBase* DemoDataBase::peek() {
    return Xellib::Singleton<DemoDataBase>::peek();
}

DemoData* DemoDataBase::findDemo(std::string_view name) {
    for (DemoData& record : _demos) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

bool DemoDataBase::isSamePackage(const PackageBlock& block, std::string_view name) {
    const DemoData* record = findDemo(name);
    const std::optional<std::uint64_t> extent = packageExtent(block);
    return record != nullptr && extent && record->version == block.stamp && record->packageSize == *extent;
}

void DemoDataBase::moveToEnd(std::string_view name) {
    for (auto it = _demos.begin(); it != _demos.end(); ++it) {
        if (it->name == name) {
            // Spliced, not copied: a playing player's pointer to the record stays good.
            _demos.splice(_demos.end(), _demos, it);
            return;
        }
    }
}

void DemoDataBase::loadDemoTable(std::string_view table, const std::string& name) {
    for (auto it = _demos.begin(); it != _demos.end(); ++it) {
        if (it->name == name) {
            _demos.erase(it);
            break;
        }
    }
    DemoData& record = _demos.emplace_back();
    record.name = name;
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    const std::vector<std::string> rows = csv.getRowNames(table);
    if (rows.empty()) {
        return;
    }
    const std::string& row = rows.front();
    record.demo_frame = csv.getFloat(table, row, "demo_frame");
    record.bg_swap = csv.getBool(table, row, "bg_swap");
    record.edit_pos = toVector(csv.getVector(table, row, "edit_pos"));
    record.edit_rot = toVector(csv.getVector(table, row, "edit_rot"));
    record.edit_scl = toVector(csv.getVector(table, row, "edit_scl"));
}

void DemoDataBase::unregistDemo(const std::string& name) {
    Lock lock(dataBaseMutex());
    auto it = std::find_if(_demos.begin(), _demos.end(), [&](const DemoData& r) { return r.name == name; });
    if (it == _demos.end()) {
        return;
    }
    // The name may live in the record itself.
    const std::string demoName = name;
    ResourceManager* resources = ResourceManager::getInstance();
    const std::pair<const std::vector<std::string>*, int> lists[] = {
        {&it->modelFiles, ResourceManager::kModel},
        {&it->textureFiles, ResourceManager::kTexture},
        {&it->motionFiles, ResourceManager::kMotion},
        {&it->variantFiles, ResourceManager::kMotionVariant},
        {&it->cameraMotionFiles, ResourceManager::kCameraMotion},
    };
    for (const auto& [files, type] : lists) {
        for (const std::string& file : *files) {
            // A name the registry no longer holds is passed over.
            resources->release(file.c_str(), type);
        }
    }
    DemoCastDataBase::getInstance()->removeDemo(demoName);
    if (EngineMemory* memory = getEngineMemory()) {
        for (sEvent& event : it->events) {
            if (event.data != nullptr) {
                memory->free(event.data);
                event.data = nullptr;
            }
        }
    }
    DemoActFileDataBase::getInstance()->removeDemo(demoName);
    _demos.erase(it);
}

void registDemoData(DemoDataBase* dataBase, const void* image, std::uint64_t size, const std::string& name) {
    if (dataBase == nullptr) {
        return;
    }
    // The data-pack loader thread changes the CSV tables and action data bases too.
    Lock lock(dataBaseMutex());
    const std::optional<PackageBlock> block = PackageBlock::fromImage(image, size);
    if (!block || !packageExtent(*block) ||
        refuseDamagedPackage(*block, std::string("cutscene package \"") + name + "\"")) {
        return;
    }
    const std::string demoName = name;
    if (dataBase->findDemo(demoName) != nullptr) {
        if (dataBase->isSamePackage(*block, demoName)) {
            dataBase->moveToEnd(demoName);
            return;
        }
        dataBase->unregistDemo(demoName);
    }
    if (dataBase->keepLimit >= 1 && dataBase->size() >= static_cast<std::size_t>(dataBase->keepLimit)) {
        const std::string oldest = dataBase->demos().front().name;
        dataBase->unregistDemo(oldest);
    }
    ResourceManager::getInstance();
    DemoData* record = nullptr;
    for (const PackageEntry& entry : readPackageEntries(*block)) {
        const bool csvEntry = entry.name.find("csv") != std::string::npos;
        if (record == nullptr) {
            // File lists before the tables have no record to fill.
            if (!csvEntry) {
                continue;
            }
            record = registTables(*dataBase, entry, demoName);
            if (record == nullptr) {
                return;
            }
            record->version = block->stamp;
            record->packageSize = *packageExtent(*block);
        } else if (!csvEntry) {
            // A second table entry would replace the record and lose what the first one filed.
            registSubBlock(entry, *record);
        }
    }
}

void initDemoDataBase() {
    DemoDataBase* base = DemoDataBase::getInstance();
    base->keepLimit = 2;
    while (base->size() > static_cast<std::size_t>(base->keepLimit)) {
        const std::string oldest = base->demos().front().name;
        base->unregistDemo(oldest);
    }
}

// ---- DemoCastDataBase ----

DemoCastDataBase* DemoCastDataBase::getInstance() {
    return &Xellib::Singleton<DemoCastDataBase>::instance();
}

void DemoCastDataBase::loadCastTable(std::string_view table, const std::string& demoName) {
    removeDemo(demoName);
    DemoCastList& list = _lists.emplace_back();
    list.name = demoName;
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    for (const std::string& row : csv.getRowNames(table)) {
        std::string castName = csv.getCell(table, row, "cast_name");
        if (castName.empty()) {
            continue;
        }
        DemoCast& cast = list.casts.emplace_back();
        cast.cast_name = std::move(castName);
        cast.swap = csv.getBool(table, row, "swap");
        cast.last_pos = toVector(csv.getVector(table, row, "last_pos"));
        cast.last_rot = toVector(csv.getVector(table, row, "last_rot"));
        cast.last_scl = toVector(csv.getVector(table, row, "last_scl"));
        if (csv.getCell(table, row, "last_scl").empty()) {
            cast.last_scl = {1.0f, 1.0f, 1.0f, 1.0f};
        }
        for (std::size_t i = 0;; ++i) {
            std::string partName = csv.getCell(table, row, indexed("name", i));
            if (partName.empty()) {
                break;
            }
            DemoCastModel& part = cast.parts.emplace_back();
            part.name = std::move(partName);
            part.model_name = csv.getCell(table, row, indexed("model_name", i));
            part.texture_name = csv.getCell(table, row, indexed("texture_name", i));
            part.bind_component = csv.getCell(table, row, indexed("bind_component", i));
            part.bind_joint = csv.getCell(table, row, indexed("bind_joint", i));
        }
    }
}

std::pair<std::int32_t, std::int32_t> DemoCastDataBase::findCastIndex(std::string_view demoName,
                                                                      std::string_view castName) const {
    return findInLists(_lists, demoName, castName, &DemoCast::cast_name);
}

std::vector<DemoCast*> DemoCastDataBase::getCasts(std::string_view demoName) {
    std::vector<DemoCast*> casts;
    for (DemoCastList& list : _lists) {
        if (list.name == demoName) {
            for (DemoCast& cast : list.casts) {
                casts.push_back(&cast);
            }
            break;
        }
    }
    return casts;
}

DemoCast* DemoCastDataBase::findCast(std::string_view demoName, std::string_view castName) {
    const auto [list, cast] = findCastIndex(demoName, castName);
    if (list < 0 || cast < 0) {
        return nullptr;
    }
    return &_lists[static_cast<std::size_t>(list)].casts[static_cast<std::size_t>(cast)];
}

void DemoCastDataBase::removeDemo(std::string_view demoName) {
    auto it =
        std::find_if(_lists.begin(), _lists.end(), [&](const DemoCastList& l) { return l.name == demoName; });
    if (it != _lists.end()) {
        _lists.erase(it);
    }
}

void DemoCastDataBase::buildCastModels(Component::ComponentBase* object, std::string_view demoName,
                                       std::string_view castName) {
    if (object == nullptr) {
        return;
    }
    struct PartModel {
        DemoCastModel part;
        Xellib::CQmd2* model = nullptr;
        const Xellib::DataTexture* texture = nullptr;
    };
    std::vector<PartModel> parts;
    {
        // Looked up under the mutex and attached after it: an attach takes the tree's root lock, and the
        // move worker takes this mutex under a root lock.
        Lock lock(dataBaseMutex());
        const DemoCast* cast = findCast(demoName, castName);
        if (cast == nullptr) {
            return;
        }
        ResourceManager* resources = ResourceManager::getInstance();
        for (const DemoCastModel& part : cast->parts) {
            // The package files a model and its texture under one name.
            const Private::ResourceRecord* model =
                resources->find(part.model_name.c_str(), ResourceManager::kModel);
            const Private::ResourceRecord* texture =
                resources->find(part.model_name.c_str(), ResourceManager::kTexture);
            PartModel& entry = parts.emplace_back(PartModel{part});
            if (model != nullptr && texture != nullptr) {
                entry.model = static_cast<Xellib::CQmd2*>(model->object);
                entry.texture = static_cast<const Xellib::DataTexture*>(texture->object);
            }
        }
    }
    auto* actionObject = dynamic_cast<ActionGameObject*>(object);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const DemoCastModel& part = parts[i].part;
        Component::Model* component = nullptr;
        if (i == 0 && actionObject != nullptr && actionObject->getModelAnim() != nullptr) {
            component = actionObject->getModelAnim();
        } else {
            component = createComponent<Component::ModelAnim>(true);
            Component::ComponentBase* bindTo = nullptr;
            if (!part.bind_component.empty()) {
                const std::vector<Component::ComponentBase*> named =
                    object->getComponentsByName(tsd::string(part.bind_component.c_str()));
                if (!named.empty() && dynamic_cast<Component::Model*>(named.front()) != nullptr) {
                    bindTo = named.front();
                }
            }
            if (bindTo != nullptr) {
                bindTo->attachChild(component);
                component->setParentJoint(part.bind_joint);
            } else {
                object->attachChild(component);
            }
        }
        if (parts[i].model != nullptr) {
            component->setUserName(part.name);
            component->setModel(parts[i].model, parts[i].texture, 0);
        }
    }
}

// ---- DemoActFileDataBase ----

DemoActFileDataBase* DemoActFileDataBase::getInstance() {
    return &Xellib::Singleton<DemoActFileDataBase>::instance();
}

// The copies lie in the engine arena, which goes with the engine.
DemoActFileDataBase::~DemoActFileDataBase() = default;

std::pair<std::int32_t, std::int32_t> DemoActFileDataBase::findIndex(std::string_view demoName,
                                                                     std::string_view castName) const {
    return findInLists(_lists, demoName, castName, &DemoCastActFile::castName);
}

std::pair<std::int32_t, std::int32_t> DemoActFileDataBase::findOrAdd(std::string_view demoName,
                                                                     std::string_view castName) {
    auto [list, cast] = findIndex(demoName, castName);
    if (list < 0) {
        _lists.push_back({std::string(demoName), {}});
        list = static_cast<std::int32_t>(_lists.size() - 1);
    }
    if (cast < 0) {
        std::vector<DemoCastActFile>& casts = _lists[static_cast<std::size_t>(list)].casts;
        casts.push_back({std::string(castName), {}, {}, {}});
        cast = static_cast<std::int32_t>(casts.size() - 1);
    }
    return {list, cast};
}

void DemoActFileDataBase::setEventTables(std::string_view demoName, std::string_view castName,
                                         const void* listData, std::uint32_t listSize, const void* eventData,
                                         std::uint32_t eventSize) {
    const auto [list, cast] = findOrAdd(demoName, castName);
    DemoCastActFile& files = _lists[static_cast<std::size_t>(list)].casts[static_cast<std::size_t>(cast)];
    freeBlock(files.listTable);
    freeBlock(files.eventTable);
    files.listTable = copyBlock(listData, listSize);
    files.eventTable = copyBlock(eventData, eventSize);
}

void DemoActFileDataBase::addActFile(std::string_view demoName, std::string_view castName, const void* data,
                                     std::uint32_t size) {
    const auto [list, cast] = findOrAdd(demoName, castName);
    DemoFileCopy copy = copyBlock(data, size);
    if (copy.data != nullptr) {
        _lists[static_cast<std::size_t>(list)].casts[static_cast<std::size_t>(cast)].actPackages.push_back(
            copy);
    }
}

DemoCastActFile DemoActFileDataBase::getCastActFiles(std::string_view demoName,
                                                     std::string_view castName) const {
    const auto [list, cast] = findIndex(demoName, castName);
    if (list < 0 || cast < 0) {
        return {};
    }
    return _lists[static_cast<std::size_t>(list)].casts[static_cast<std::size_t>(cast)];
}

void DemoActFileDataBase::removeDemo(std::string_view demoName) {
    auto it = std::find_if(_lists.begin(), _lists.end(),
                           [&](const DemoActFileList& l) { return l.name == demoName; });
    if (it == _lists.end()) {
        return;
    }
    for (DemoCastActFile& files : it->casts) {
        freeActFiles(files);
    }
    _lists.erase(it);
}

// ---- the shared event data bases ----

DemoListDataBase* DemoListDataBase::getInstance() {
    return &Xellib::Singleton<DemoListDataBase>::instance();
}

DemoEventDataBase* DemoEventDataBase::getInstance() {
    return &Xellib::Singleton<DemoEventDataBase>::instance();
}

} // namespace XelEngine
