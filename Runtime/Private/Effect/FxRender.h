#pragma once
// The effect batcher: draw kinds hand it vertex streams for a shader and a topology; it interleaves them
// into one of two per-frame dynamic vertex buffers and merges consecutive batches of the same shader,
// variant, topology and parameters into one draw. Also the render state a draw record asks for.
// Main thread only (the effect draw pass).

#include <array>
#include <cstdint>
#include <memory>

namespace Xellib {
class Texture;
template <class T> class Singleton;
} // namespace Xellib

namespace Fx {

class fxShaderAccessor;
struct DrawRecord;

// One vertex per element of each given stream: position and normal (3 floats), eight float4 streams, two
// float2 streams.
struct BatchRecord {
    static constexpr int kStreamCount = 12;
    std::array<const void*, kStreamCount> streams{};
    std::int32_t count = 0;
};

// The shader variant of a batch: bit 0 position, bit 5 normal, bits 8-15 the float4 streams, 16-17 the
// float2 streams.
std::uint32_t streamMask(const BatchRecord& batch);
std::uint32_t vertexStride(std::uint32_t mask);

class fxRenderDx11 {
public:
    enum Topology : std::int32_t { kStrip = 0, kList = 1, kNone = 2, kQuads = 3 };
    static constexpr std::uint32_t kMaxStride = 168;

    struct Statistics {
        std::uint32_t byteCapacity = 0;
        std::uint32_t cursor = 0;
        std::uint32_t verticesDrawn = 0;
        std::uint32_t bytesDropped = 0;
        std::uint32_t batchesDropped = 0;
        std::uint32_t verticesNeeded = 0;
    };

    static fxRenderDx11* getInstance();
    fxRenderDx11(const fxRenderDx11&) = delete;
    fxRenderDx11& operator=(const fxRenderDx11&) = delete;
    virtual ~fxRenderDx11();

    // Creates the two vertex buffers and the quad index buffer; vertex buffer 0 is current.
    void initialize(std::int32_t vertexCapacity);
    void release();
    void bindShader(const fxShaderAccessor& accessor, std::uint32_t variant);
    void applyRenderState();
    void bindTextureStages();
    // Marks every effect parameter dirty and commits them.
    void commitParameters();
    // Draws the pending vertices.
    void flush();
    void append(std::int32_t topology, const BatchRecord& batch);
    // Counts a batch of this many bytes as dropped (the caller never builds one that cannot fit).
    void countDropped(std::uint64_t bytes);
    void setTextureStage(const Xellib::Texture* texture, std::int32_t number, std::int32_t stage);
    void clearTextureStages();
    void draw(const fxShaderAccessor& accessor, std::int32_t topology, const BatchRecord& batch);
    void draw(const fxShaderAccessor& accessor, std::int32_t topology, const void* position,
              const void* normal, const void* float4First, const void* float4Second, const void* float2First,
              const void* float2Second, std::int32_t count);
    // Frame end: keeps the maxima, switches vertex buffers and starts the counters afresh.
    void endFrame();
    Statistics current() const;
    Statistics maximum() const;

    std::uint32_t currentCode() const { return _code; }
    std::uint32_t currentVariant() const { return _variant; }
    // Makes a pair current without drawing (the direct bind of the draw kinds).
    void setCurrent(std::uint32_t code, std::uint32_t variant);

private:
    friend class Xellib::Singleton<fxRenderDx11>;
    fxRenderDx11();

    void writeQuadIndices();
    // append with the batch's stream mask already made (the draw has it as the variant).
    void appendStreams(std::int32_t topology, const BatchRecord& batch, std::uint32_t mask);

    struct Buffers;
    std::unique_ptr<Buffers> _buffers;
    bool _indicesWritten = false;
    std::uint32_t _capacity = 0;
    std::uint32_t _byteCapacity = 0;
    std::uint32_t _quadVertices = 0;
    int _bufferIndex = 0;
    std::uint32_t _cursor = 0;
    std::uint32_t _pendingStart = 0;
    std::uint32_t _pending = 0;
    std::uint32_t _code = 0;
    std::uint32_t _variant = 0;
    std::int32_t _topology = -1;
    Statistics _frame;
    Statistics _max;
};

// Applies the render state, binds the pair, makes it current, marks every parameter dirty, binds the
// texture stages and flushes.
void bindShaderDirect(const fxShaderAccessor& accessor, std::uint32_t variant);
// A triangle strip of positions, colours and texture coordinates.
void drawStrip(const fxShaderAccessor& accessor, const void* positions, const void* colours, const void* uvs,
               std::int32_t count);
// The record's blend kind (+20) and variant flag (+21) into the pending render state.
void applyDrawRecordBlend(const DrawRecord& record);
// The record's addressing selectors (+29) into the address modes of sampler stages 0 and 1.
void applyDrawRecordAddressing(const DrawRecord& record);

} // namespace Fx
