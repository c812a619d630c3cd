#include "Xellib/Source/Resource/DataPack.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <exception>
#include <string>

namespace DataPack {

namespace {

using Xellib::Resource::CorruptImage;

constexpr std::uint32_t kContainerHead = 12;
constexpr std::uint32_t kHeadTable = 20;

EngineHooks g_hooks;

// The engine installs its hooks at start-up; a test reset takes them away with the engine.
void clearEngineHooks() {
    std::lock_guard lock(dataPackMutex());
    g_hooks = EngineHooks{};
}
const Xellib::SingletonResetRegistration g_resetHooks(&clearEngineHooks);

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}

// Offsets and sizes of the head block's entries, checked against the bytes after the head block.
struct EntryTable {
    const std::uint8_t* head = nullptr;
    std::int32_t count = 0;
};

EntryTable readEntryTable(const std::uint8_t* image, std::uint32_t size) {
    const Span head = findHead(image, size);
    if (head.address == nullptr) {
        return {};
    }
    const std::uint64_t available = size - static_cast<std::uint64_t>(head.address - image);
    if (!fits(0, kHeadTable, available)) {
        throw CorruptImage("corrupt data pack: head block cut short");
    }
    const std::int32_t count = Xellib::loadI32(head.address + 4);
    if (count < 0 || !fits(kHeadTable, 8 * static_cast<std::uint64_t>(count), available)) {
        throw CorruptImage("corrupt data pack: entry table outside the container");
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t offset = Xellib::loadI32(head.address + kHeadTable + 4 * i);
        const std::int32_t length = Xellib::loadI32(head.address + kHeadTable + 4 * (count + i));
        if (offset < 0 || length < 0 ||
            !fits(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length), available)) {
            throw CorruptImage("corrupt data pack: entry " + std::to_string(i) + " outside the container");
        }
    }
    return {head.address, count};
}

Span entryAt(const EntryTable& table, std::int32_t index) {
    const std::int32_t offset = Xellib::loadI32(table.head + kHeadTable + 4 * index);
    const std::int32_t length = Xellib::loadI32(table.head + kHeadTable + 4 * (table.count + index));
    return {table.head + offset, static_cast<std::uint32_t>(length)};
}

template <typename Table> void emptyTable(Table& table) {
    table.clear();
    table.rehash(8);
}

} // namespace

Span findHead(const std::uint8_t* image, std::uint32_t size) {
    if (image == nullptr || size < kContainerHead) {
        throw CorruptImage("corrupt data pack: container head cut short");
    }
    const std::int32_t count = Xellib::loadI32(image + 4);
    if (count < 0 || !fits(kContainerHead, 12 * static_cast<std::uint64_t>(count), size)) {
        throw CorruptImage("corrupt data pack: block table outside the container");
    }
    const std::uint8_t* offsets = image + kContainerHead;
    const std::uint8_t* sizes = offsets + 4 * static_cast<std::size_t>(count);
    const std::uint8_t* flags = sizes + 4 * static_cast<std::size_t>(count);
    for (std::int32_t i = 0; i < count; ++i) {
        if (Xellib::loadU32(flags + 4 * i) != 0) {
            continue;
        }
        const std::int32_t offset = Xellib::loadI32(offsets + 4 * i);
        const std::int32_t length = Xellib::loadI32(sizes + 4 * i);
        if (offset < 0 || length < 0 ||
            !fits(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length), size)) {
            throw CorruptImage("corrupt data pack: head block outside the container");
        }
        return {image + offset, static_cast<std::uint32_t>(length)};
    }
    return {};
}

std::int32_t entryCount(const std::uint8_t* image, std::uint32_t size) {
    return readEntryTable(image, size).count;
}

void setEngineHooks(const EngineHooks& hooks) {
    std::lock_guard lock(dataPackMutex());
    g_hooks = hooks;
}

const EngineHooks& engineHooks() {
    return g_hooks;
}

std::mutex& dataPackMutex() {
    static std::mutex mutex;
    return mutex;
}

Head::Head() {
    clearTables();
}

Head::~Head() {
    {
        std::lock_guard lock(dataPackMutex());
        if (_actCombo != nullptr && g_hooks.retireActCombo != nullptr) {
            g_hooks.retireActCombo(_actCombo);
        }
        if (_actManager != nullptr && g_hooks.retireActManager != nullptr) {
            g_hooks.retireActManager(_actManager);
        }
    }
    _actCombo = nullptr;
    _actManager = nullptr;
    clearTables();
}

void Head::clearTables() {
    // Restructured sets point at records of the texture packs, so they go first.
    emptyTable(_restructured);
    emptyTable(_textures);
    emptyTable(_models);
    emptyTable(_texturePacks);
    emptyTable(_motions);
    emptyTable(_actionPackages);
    emptyTable(_comboPackages);
    emptyTable(_adjustPackages);
    emptyTable(_qch);
    emptyTable(_binaries);
    _binaryList.clear();
    emptyTable(_json);
    emptyTable(_navigation);
    emptyTable(_cutscenes);
    emptyTable(_lsl);
    emptyTable(_png);
    emptyTable(_cameraMotions);
}

bool Head::load(const std::uint8_t* image, std::uint32_t size) {
    _container = {image, size};
    try {
        const EntryTable table = readEntryTable(image, size);
        _headBlock = table.head;
        _entryCount = table.count;
        if (_entryCount > 0) {
            const Span document = entryAt(table, 0);
            if (Xellib::loadI32(_headBlock + kHeadTable) != 0) {
                Walk(document.address, document.size);
            }
        }
        finishLoadRecords();
        buildRestructuredSets();
    } catch (const std::exception& error) {
        // Whatever stopped the build (a corrupt image, or no memory left for the restructured sets), the
        // head gives back all it took, so one pack cannot starve the memory registry for every other.
        clearTables();
        _failure = dynamic_cast<const CorruptImage*>(&error) != nullptr
                       ? std::string(error.what())
                       : std::string("data pack not built: ") + error.what();
        Xellib::Resource::logResourceError(_failure);
        return false;
    }
    createComponents();
    return false;
}

void Head::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& visited) {
            if (visited.IsElement() && visited.GetTag() == 0) {
                fileElement(visited);
            }
            return true;
        },
        [](const CXmlNode&) {});
}

void Head::fileElement(const CXmlNode& node) {
    CHashWrap name;
    CHashWrap kind;
    std::string text;
    node.GetAttributeHash(0, name);
    node.GetAttributeHash(1, kind);
    node.GetAttributeString(2, text);
    const std::int32_t index = _fileIndex++;
    if (index >= _entryCount) {
        throw CorruptImage("corrupt data pack: more file elements than entries");
    }
    const Span entry = entryAt({_headBlock, _entryCount}, index);
    addEntry(entry.address, entry.size, name, kind, text);
}

void Head::addEntry(const std::uint8_t* address, std::uint32_t size, CHashWrap name, CHashWrap kind,
                    const std::string& text) {
    const Span span{address, size};
    switch (kind.GetHash()) {
    case Xellib::hashName("qmd2"): {
        CModelLoadData& record = _models[name];
        record.Query(address, size);
        record.name = text;
        break;
    }
    case Xellib::hashName("qmt2"): {
        CTextureLoadData& record = _texturePacks[name];
        record.Query(address, size);
        _textures[name] = &record.texture;
        break;
    }
    case Xellib::hashName("qmo2"):
        _motions[name].construct(address, size, nullptr);
        break;
    case Xellib::hashName("qactpkg"):
        _actionPackages[name] = span;
        break;
    case Xellib::hashName("qcmbpkg"):
        _comboPackages[name] = span;
        break;
    case Xellib::hashName("qadjpkg"):
        _adjustPackages[name] = span;
        break;
    case Xellib::hashName("qch"):
        _qch[name] = span;
        break;
    case Xellib::hashName("bin"):
        _binaries[name] = span;
        _binaryList.push_back(span);
        break;
    case Xellib::hashName("json"):
        _json[name] = span;
        break;
    case Xellib::hashName("nav"):
        _navigation[name] = span;
        break;
    case Xellib::hashName("png"):
        _png[name] = span;
        break;
    case Xellib::hashName("qdemopkg"):
        _cutscenes[name] = span;
        break;
    case Xellib::hashName("lsl"):
        _lsl[name] = span;
        break;
    case Xellib::hashName("qcm"):
        _cameraMotions[name].construct(address, size, nullptr);
        break;
    default:
        break;
    }
}

void Head::finishLoadRecords() {
    for (auto& [name, record] : _models) {
        record.model.construct(record.image, record.imageSize, nullptr, 0);
    }
    for (auto& [name, record] : _texturePacks) {
        record.texture.construct(record.image, record.imageSize, nullptr);
    }
}

void Head::buildRestructuredSets() {
    // Counted before any set is filed: a model named like a shared set must not extend the series.
    std::vector<Xellib::Texture*> shared;
    for (;;) {
        const std::string k = std::to_string(shared.size());
        const std::string setName = shared.empty() ? "share_texture" : "share_texture" + k + "_var";
        const auto found = _textures.find(CHashWrap(Xellib::hashName(setName)));
        if (found == _textures.end()) {
            break;
        }
        shared.push_back(found->second);
    }
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const std::string suffix = k == 0 ? std::string() : std::to_string(k) + "_var";
        for (const auto& [modelHash, model] : _models) {
            const auto list = _binaries.find(modelHash);
            if (list == _binaries.end()) {
                continue;
            }
            const Span indices = list->second;
            if (indices.size < 4) {
                throw CorruptImage("corrupt data pack: texture index list cut short");
            }
            const std::uint32_t count = Xellib::loadU32(indices.address);
            if (4 + 4 * std::uint64_t{count} > indices.size) {
                throw CorruptImage("corrupt data pack: texture index list cut short");
            }
            const CHashWrap setHash(Xellib::hashName(model.name + suffix));
            Xellib::RestructTexture& set = _restructured[setHash];
            _textures[setHash] = &set;
            set.allocateRecords(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                set.setRecord(static_cast<std::int32_t>(i), shared[k],
                              static_cast<std::int32_t>(Xellib::loadU32(indices.address + 4 + 4 * i)));
            }
        }
    }
}

void Head::createComponents() {
    std::lock_guard lock(dataPackMutex());
    if (!_actionPackages.empty() && g_hooks.createActManager != nullptr) {
        XelEngine::Component::Action::ActManager* previous = _actManager;
        _actManager = g_hooks.createActManager();
        if (previous != nullptr && g_hooks.retireActManager != nullptr) {
            g_hooks.retireActManager(previous);
        }
        if (_actManager != nullptr && g_hooks.registActData != nullptr) {
            for (const auto& [name, package] : _actionPackages) {
                g_hooks.registActData(_actManager, package.address, package.size);
            }
        }
    }
    // Adjust packages without an action manager have nowhere to go.
    if (_actManager != nullptr && g_hooks.registActData != nullptr) {
        for (const auto& [name, package] : _adjustPackages) {
            g_hooks.registActData(_actManager, package.address, package.size);
        }
    }
    if (!_comboPackages.empty() && g_hooks.createActCombo != nullptr) {
        XelEngine::Component::Action::ActCombo* previous = _actCombo;
        _actCombo = g_hooks.createActCombo();
        if (previous != nullptr && g_hooks.retireActCombo != nullptr) {
            g_hooks.retireActCombo(previous);
        }
        if (_actCombo != nullptr && g_hooks.registCombo != nullptr) {
            for (const auto& [name, package] : _comboPackages) {
                g_hooks.registCombo(_actCombo, package.address, package.size);
            }
        }
    }
}

} // namespace DataPack
