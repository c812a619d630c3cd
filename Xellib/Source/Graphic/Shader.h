#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Xellib {

template <class T> class Singleton;
class VsBinary;
class PsBinary;
class CsBinary;
struct ConstantLayout;

// The shader registry: vertex, pixel and compute binaries in registration order, keyed by
// ShaderCode x 2^32 + variant, and the constant index lists the bound vertex shader publishes.
// Threads: the drawing thread; the create calls also run in the resource loader's create callbacks
// (materials), so the lists are guarded.
class Shader {
public:
    // Constant indices a bound vertex shader lists for one constant-buffer slot (see ConstantEngine).
    using ConstantIndexList = std::vector<std::int32_t>;
    static constexpr int kSlotCount = 8;

    static Shader* getInstance();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    virtual ~Shader();
    virtual const char* getClassName() const { return "Shader"; }

    // Start-up, main thread: reads the shader catalogues and the effect shader file into the 64 MiB
    // shader arena and creates every shader the built-in tables name. A catalogue that is missing, corrupt
    // or does not fit the arena is logged and its shaders are left out.
    void initialize();
    // Shutdown: destroys every binary (each releases its shader), empties the lists, then frees the arena.
    void release();

    // The index of the binary with this key, an existing one when the key is known; -1 when Direct3D
    // refuses the shader. The byte code is not copied: it must outlive the binary.
    std::int32_t createVertexShader(std::uint32_t code, std::uint32_t variant, const void* bytecode,
                                    std::uint64_t size, const ConstantLayout* layout);
    std::int32_t createPixelShader(std::uint32_t code, std::uint32_t variant, const void* bytecode,
                                   std::uint64_t size);
    std::int32_t createComputeShader(std::uint32_t code, const void* bytecode, std::uint64_t size);
    // Appends constant indices to slot's list of the vertex binary with exactly this key; false when there
    // is none. Drawing thread, while no draw is using the lists.
    bool appendConstantIndices(std::uint32_t code, std::uint32_t variant, int slot,
                               const ConstantIndexList& indices);
    // Binds the first vertex and pixel binary whose key matches, or whose variant is 0 with the same code;
    // a stage without a match keeps what it had.
    void bind(std::uint32_t code, std::uint32_t variant);
    // The vertex binary bind would choose, or null.
    const VsBinary* findVertex(std::uint32_t code, std::uint32_t variant) const;
    // The pixel binary bind would choose, or null.
    const PsBinary* findPixel(std::uint32_t code, std::uint32_t variant) const;
    // The variant of the first registered vertex binary with this code, or nullopt.
    std::optional<std::uint32_t> firstVariantOf(std::uint32_t code) const;
    std::int32_t vertexCount() const;
    std::int32_t pixelCount() const;

    // Start of each draw pass: forgets which constant lists the bound shaders published.
    void clearCurrentIndexLists();
    // Published by a bound vertex shader; the list stays owned by it. Drawing thread.
    void setCurrentIndexList(int slot, const ConstantIndexList* list);
    // The list the constant commit packs for this slot, or null.
    const ConstantIndexList* currentIndexList(int slot) const {
        return slot >= 0 && slot < kSlotCount ? _currentIndexLists[static_cast<std::size_t>(slot)] : nullptr;
    }
    // Moves on whenever a published list may have changed (published again, cleared, appended to), and
    // is never the same for two registries: while it stays, the constant commit may keep its packing.
    std::uint64_t indexListsVersion() const { return _indexListsVersion; }

    bool isInitialized() const { return _initialized; }

private:
    friend class Singleton<Shader>;
    Shader();

    struct FileImage {
        const std::uint8_t* bytes = nullptr;
        std::uint64_t size = 0;
    };
    // The whole file in the arena; empty (and logged) when it cannot be read or does not fit.
    FileImage readIntoArena(const char* path);
    void loadCatalogues(const struct ShaderTable& table, bool firstMatchOnly);
    void loadEffectFile(const char* path);

    mutable std::recursive_mutex _mutex;
    std::vector<std::unique_ptr<VsBinary>> _vertex;
    std::vector<std::unique_ptr<PsBinary>> _pixel;
    std::vector<std::unique_ptr<CsBinary>> _compute;
    bool _initialized = false;
    std::uint8_t* _arena = nullptr; // placed by shaderCatalogueAllocator
    std::array<const ConstantIndexList*, kSlotCount> _currentIndexLists{};
    std::uint64_t _indexListsVersion;
};

} // namespace Xellib
