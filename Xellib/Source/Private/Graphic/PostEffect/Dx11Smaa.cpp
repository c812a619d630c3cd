/*
 * Smooths edges in three draws: the first finds edges in the source, the second turns them into
 * blend weights with the help of two lookup textures, and the third blends the source by those
 * weights into the destination. The edge and weight targets belong to Work and follow the frame
 * size, while the lookup textures sit in a singleton of their own, so a new Work does not lose
 * them. Setup must precede create, which builds the targets, loads the lookups on its first run
 * and decides whether the effect counts as created.
 */
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Smaa.h"

#include <exception>
#include <string>

#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Private/Graphic/PostEffect/PostEffectPass.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/File.h"
#include "Xellib/Source/System/Memory.h"

namespace Xellib {

namespace {

constexpr const char* kAreaPath = "GameData/xel_sys/PostEffect/Smaa/AreaTex.lds";
constexpr const char* kSearchPath = "GameData/xel_sys/PostEffect/Smaa/SearchTex.lds";

// Reads a whole lookup pack into the texture; false (and logged) when it cannot be read or built.
bool loadLookup(const char* path, int line, DataTexture& texture) {
    File file(path);
    const std::uint32_t size = file.getSize();
    if (!file.isOpen() || size == 0) {
        Resource::logResourceError(std::string("Dx11Smaa: cannot read ") + path);
        return false;
    }
    void* block = CpuMemAlign(16, size, "Private\\Graphic\\PostEffect\\Dx11Smaa",
                              "Xellib::Dx11Smaa::Impl::construct", line);
    if (block == nullptr) {
        Resource::logResourceError(std::string("Dx11Smaa: no memory for ") + path);
        return false;
    }
    bool loaded = file.read(block, size) == 0;
    file.close();
    if (loaded) {
        // A std::exception from construct becomes a plain failure, so the block below is still
        // freed and the caller still gets its answer.
        try {
            texture.construct(static_cast<const std::uint8_t*>(block), size, nullptr);
            // Construct returning is not enough: the first record must exist and have a view,
            // otherwise there is nothing to bind in apply.
            loaded = texture.getCount() > 0 && texture.getRecord(0) != nullptr &&
                     texture.getRecord(0)->view != nullptr;
        } catch (const std::exception&) {
            loaded = false;
        }
    }
    // Freed on success as well, so the texture must not depend on the file data after construct
    // returns.
    MemFree(block);
    if (!loaded) {
        Resource::logResourceError(std::string("Dx11Smaa: unusable lookup texture ") + path);
    }
    return loaded;
}

} // namespace

struct Dx11Smaa::Work {
    std::int32_t width = 0;
    std::int32_t height = 0;
    ColorTarget edges;
    ColorTarget blendWeights;
};

// Kept for the program's life: later release/create cycles do not read the files again.
struct SmaaLookup {
    // Records the attempt, not its outcome; usable holds the outcome.
    bool loadTried = false;
    bool usable = false;
    DataTexture area;
    DataTexture search;
};

namespace {
SmaaLookup& lookup() {
    return Xellib::Singleton<SmaaLookup>::instance();
}
} // namespace

Dx11Smaa* Dx11Smaa::getInstance() {
    return &Xellib::Singleton<Dx11Smaa>::instance();
}

Dx11Smaa::Dx11Smaa() = default;
Dx11Smaa::~Dx11Smaa() = default;

void Dx11Smaa::setup(std::int32_t width, std::int32_t height) {
    _work = std::make_unique<Work>();
    _work->width = width;
    _work->height = height;
    PostEffectPass::sizeTarget(_work->edges, width, height);
    PostEffectPass::sizeTarget(_work->blendWeights, width, height);
}

void Dx11Smaa::release() {
    if (_work) {
        _work->edges.release();
        _work->blendWeights.release();
    }
}

void Dx11Smaa::create() {
    if (!_work) {
        return;
    }
    _work->edges.create();
    _work->blendWeights.create();
    SmaaLookup& l = lookup();
    if (!l.loadTried) {
        // Set before loading, so a failed load is neither repeated nor logged again at every
        // create.
        l.loadTried = true;
        // Both results are taken before they are combined; joining the calls with && would skip
        // the second file, and its log entry, when the first fails.
        const bool area = loadLookup(kAreaPath, 93, l.area);
        const bool search = loadLookup(kSearchPath, 103, l.search);
        l.usable = area && search;
    }
    // Without its lookup textures the effect stays off and the chain passes it by.
    _created = l.usable ? 1 : 0;
}

void Dx11Smaa::resize(std::int32_t width, std::int32_t height) {
    // Rebuilding the targets is only worth it when the size has changed.
    if (!_work || (width == _work->width && height == _work->height)) {
        return;
    }
    _work->width = width;
    _work->height = height;
    PostEffectPass::resizeTarget(_work->edges, width, height);
    PostEffectPass::resizeTarget(_work->blendWeights, width, height);
}

void Dx11Smaa::apply(const ColorTarget* source, const ColorTarget* destination) {
    if (!isActive() || !_work) {
        return;
    }
    PostEffectRenderer* renderer = PostEffectRenderer::getInstance();
    // Pixels that a pass does not write would otherwise keep edges or weights from the previous
    // frame.
    renderer->clearTarget(&_work->edges, 0.0f, 0.0f, 0.0f, 0.0f);
    renderer->clearTarget(&_work->blendWeights, 0.0f, 0.0f, 0.0f, 0.0f);
    PostEffectPass::run(shaderCode("SMA0"), source, &_work->edges);

    // The lookups are bound after the edge image, in slots 1 and 2, and all three must be in place
    // before the draw.
    PostEffectPass::bindSourceAndTarget(&_work->edges, &_work->blendWeights);
    lookup().area.bind(0, 1);
    lookup().search.bind(0, 2);
    renderer->drawFullScreen(shaderCode("SMA1"));

    PostEffectPass::bindSourceAndTarget(source, destination);
    // The last pass needs the untouched source again, now with the weights beside it in slot 1,
    // where the area lookup was.
    PostEffectRenderer::bindTexture(&_work->blendWeights, 1);
    renderer->drawFullScreen(shaderCode("SMA2"));
}

const ColorTarget* Dx11Smaa::getEdges() const {
    // Null before setup; a later setup replaces Work and with it the target this points to.
    return _work ? &_work->edges : nullptr;
}

const ColorTarget* Dx11Smaa::getBlendWeights() const {
    return _work ? &_work->blendWeights : nullptr;
}

} // namespace Xellib
