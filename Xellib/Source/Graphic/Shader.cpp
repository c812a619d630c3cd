#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/GraphicStartupObjects.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCatalog.h"
#include "Xellib/Source/Graphic/ShaderTables.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <string>

namespace Xellib {

namespace {

ID3D11Device* device() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getDevice() : nullptr;
}

constexpr std::uint64_t kArenaSize = 0x4000000;
constexpr const char* kEffectShaderFile = "GameData/xel_sys/Shader/fxed.qshd";

std::uint64_t keyOf(std::uint32_t code, std::uint32_t variant) {
    return shaderKey(code, variant);
}

void logShaderError(const std::string& text) {
    Resource::logResourceError("Shader::initialize: " + text);
}

template <class Binary>
std::int32_t indexOfKey(const std::vector<std::unique_ptr<Binary>>& list, std::uint64_t key) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->getKey() == key) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The first binary with the exact key, or with variant 0 and the same code, in registration order.
template <class Binary>
const Binary* choose(const std::vector<std::unique_ptr<Binary>>& list, std::uint32_t code,
                     std::uint32_t variant) {
    const std::uint64_t key = keyOf(code, variant);
    for (const auto& b : list) {
        if (b->getKey() == key || (b->getVariant() == 0 && b->getCode() == code)) {
            return b.get();
        }
    }
    return nullptr;
}

// Each registry's versions start in a range of their own, so a registry made again never repeats one.
std::atomic<std::uint64_t> g_registryCount{0};

} // namespace

Shader* Shader::getInstance() {
    return &Singleton<Shader>::instance();
}

Shader::Shader() : _indexListsVersion((g_registryCount.fetch_add(1) + 1) << 32) {}

Shader::~Shader() {
    release();
}

void Shader::initialize() {
    if (_arena == nullptr) {
        _arena = static_cast<std::uint8_t*>(
            CpuMemAlign(16, kArenaSize, "Private\\Graphic\\Shader", "Xellib::Shader::initialize", 2652));
        shaderCatalogueAllocator().init(_arena, _arena != nullptr ? kArenaSize : 0);
        if (_arena == nullptr) {
            logShaderError("no shader arena");
        }
    }
    const ShaderTable& core = coreShaderTable();
    loadCatalogues(core, false);
    loadEffectFile(kEffectShaderFile);
    loadCatalogues(hmkShaderTable(), true);
    loadCatalogues(skyShaderTable(), true);
    const ShaderTable& game = gameShaderTable();
    if (File::canOpen(game.vertexCatalog)) {
        loadCatalogues(game, true);
    }
    _initialized = true;
}

Shader::FileImage Shader::readIntoArena(const char* path) {
    File file;
    if (!file.open(path)) {
        logShaderError(std::string("cannot open ") + path);
        return {};
    }
    const std::uint64_t size = file.getSize();
    auto* block = static_cast<std::uint8_t*>(shaderCatalogueAllocator().allocateAligned(16, size));
    if (block == nullptr) {
        logShaderError(std::string("no room in the shader arena for ") + path);
        return {};
    }
    if (file.read(block, static_cast<std::uint32_t>(size)) != 0) {
        logShaderError(std::string("cannot read ") + path);
        return {};
    }
    return {block, size};
}

void Shader::loadCatalogues(const ShaderTable& table, bool firstMatchOnly) {
    const auto entriesOf = [](const char* path, const FileImage& image) {
        std::vector<ShaderCatalogEntry> entries;
        if (image.bytes == nullptr) {
            return entries;
        }
        try {
            entries = readShaderCatalog(image.bytes, image.size);
        } catch (const Resource::CorruptImage& error) {
            logShaderError(std::string(path) + ": " + error.what());
        }
        return entries;
    };
    const std::vector<ShaderCatalogEntry> vertex =
        entriesOf(table.vertexCatalog, readIntoArena(table.vertexCatalog));
    for (const ShaderVertexRow& row : table.vertex) {
        for (const ShaderCatalogEntry& entry : vertex) {
            if (entry.name == row.entryName) {
                createVertexShader(row.code, row.variant, entry.bytecode, entry.size, row.layout);
                if (firstMatchOnly) {
                    break;
                }
            }
        }
    }
    const std::vector<ShaderCatalogEntry> pixel =
        entriesOf(table.pixelCatalog, readIntoArena(table.pixelCatalog));
    for (const ShaderPixelRow& row : table.pixel) {
        for (const ShaderCatalogEntry& entry : pixel) {
            if (entry.name == row.entryName) {
                createPixelShader(row.code, row.variant, entry.bytecode, entry.size);
                if (firstMatchOnly) {
                    break;
                }
            }
        }
    }
}

void Shader::loadEffectFile(const char* path) {
    const FileImage image = readIntoArena(path);
    if (image.bytes == nullptr) {
        return;
    }
    std::vector<EffectShaderRecord> records;
    try {
        records = readEffectShaderFile(image.bytes, image.size);
    } catch (const Resource::CorruptImage& error) {
        logShaderError(std::string(path) + ": " + error.what());
        return;
    }
    for (const EffectShaderRecord& r : records) {
        if (r.kind == 0) {
            createVertexShader(r.code, r.variant, r.bytecode, r.size, &effectConstantLayout());
        } else {
            createPixelShader(r.code, r.variant, r.bytecode, r.size);
        }
    }
}

void Shader::release() {
    {
        std::lock_guard lock(_mutex);
        _currentIndexLists.fill(nullptr);
        ++_indexListsVersion;
        _vertex.clear();
        _pixel.clear();
        _compute.clear();
        _initialized = false;
    }
    if (_arena != nullptr) {
        MemFree(_arena);
        _arena = nullptr;
        shaderCatalogueAllocator().init(nullptr, 0);
    }
}

std::int32_t Shader::createVertexShader(std::uint32_t code, std::uint32_t variant, const void* bytecode,
                                        std::uint64_t size, const ConstantLayout* layout) {
    std::int32_t index = -1;
    {
        std::lock_guard lock(_mutex);
        index = indexOfKey(_vertex, keyOf(code, variant));
        if (index >= 0) {
            return index;
        }
        ID3D11Device* d = device();
        ID3D11VertexShader* shader = nullptr;
        if (d == nullptr ||
            checkD3D(d->CreateVertexShader(bytecode, size, nullptr, &shader), "CreateVertexShader") < 0 ||
            shader == nullptr) {
            return -1;
        }
        auto binary = std::make_unique<VsBinary>();
        binary->setKey(code, variant, shader);
        binary->setBytecode(bytecode, size);
        binary->setConstantLayout(layout);
        _vertex.push_back(std::move(binary));
        index = static_cast<std::int32_t>(_vertex.size() - 1);
    }
    Dx11SemanticsManager::getInstance()->find(code, variant, variant);
    return index;
}

std::int32_t Shader::createPixelShader(std::uint32_t code, std::uint32_t variant, const void* bytecode,
                                       std::uint64_t size) {
    std::lock_guard lock(_mutex);
    const std::int32_t index = indexOfKey(_pixel, keyOf(code, variant));
    if (index >= 0) {
        return index;
    }
    ID3D11Device* d = device();
    ID3D11PixelShader* shader = nullptr;
    if (d == nullptr ||
        checkD3D(d->CreatePixelShader(bytecode, size, nullptr, &shader), "CreatePixelShader") < 0 ||
        shader == nullptr) {
        return -1;
    }
    auto binary = std::make_unique<PsBinary>();
    binary->setKey(code, variant, shader);
    _pixel.push_back(std::move(binary));
    return static_cast<std::int32_t>(_pixel.size() - 1);
}

std::int32_t Shader::createComputeShader(std::uint32_t code, const void* bytecode, std::uint64_t size) {
    std::lock_guard lock(_mutex);
    const std::int32_t index = indexOfKey(_compute, keyOf(code, 0));
    if (index >= 0) {
        return index;
    }
    ID3D11Device* d = device();
    ID3D11ComputeShader* shader = nullptr;
    if (d == nullptr ||
        checkD3D(d->CreateComputeShader(bytecode, size, nullptr, &shader), "CreateComputeShader") < 0 ||
        shader == nullptr) {
        return -1;
    }
    auto binary = std::make_unique<CsBinary>();
    binary->setKey(code, 0, shader);
    _compute.push_back(std::move(binary));
    return static_cast<std::int32_t>(_compute.size() - 1);
}

void Shader::bind(std::uint32_t code, std::uint32_t variant) {
    std::lock_guard lock(_mutex);
    if (const VsBinary* vs = choose(_vertex, code, variant)) {
        vs->bind();
    }
    if (const PsBinary* ps = choose(_pixel, code, variant)) {
        ps->bind();
    }
}

const VsBinary* Shader::findVertex(std::uint32_t code, std::uint32_t variant) const {
    std::lock_guard lock(_mutex);
    return choose(_vertex, code, variant);
}

const PsBinary* Shader::findPixel(std::uint32_t code, std::uint32_t variant) const {
    std::lock_guard lock(_mutex);
    return choose(_pixel, code, variant);
}

std::optional<std::uint32_t> Shader::firstVariantOf(std::uint32_t code) const {
    std::lock_guard lock(_mutex);
    for (const auto& binary : _vertex) {
        if (binary->getCode() == code) {
            return binary->getVariant();
        }
    }
    return std::nullopt;
}

std::int32_t Shader::vertexCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::int32_t>(_vertex.size());
}

std::int32_t Shader::pixelCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::int32_t>(_pixel.size());
}

bool Shader::appendConstantIndices(std::uint32_t code, std::uint32_t variant, int slot,
                                   const ConstantIndexList& indices) {
    std::lock_guard lock(_mutex);
    for (const auto& binary : _vertex) {
        if (binary->getKey() == shaderKey(code, variant)) {
            binary->appendIndices(slot, indices);
            ++_indexListsVersion;
            return true;
        }
    }
    return false;
}

void Shader::clearCurrentIndexLists() {
    _currentIndexLists.fill(nullptr);
    ++_indexListsVersion;
}

void Shader::setCurrentIndexList(int slot, const ConstantIndexList* list) {
    if (slot >= 0 && slot < kSlotCount) {
        _currentIndexLists[static_cast<std::size_t>(slot)] = list;
        ++_indexListsVersion;
    }
}

} // namespace Xellib
