#include "Runtime/Private/Obj/FieldMapObject.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/File.h"

#include <cstring>

namespace XelEngine {

using namespace Component::CollisionVector;

FieldMapObject::FieldMapObject() : _holder(std::make_unique<Holder>()) {}

FieldMapObject::~FieldMapObject() = default;

void FieldMapObject::onTreeChanged() {
    GameObject::onTreeChanged();
    for (ComponentBase* child : getChildren()) {
        child->setPauseGroupBits(child->getPauseGroupBits() | 8u);
    }
}

void FieldMapObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("FieldMapObject");
}

const char* FieldMapObject::getClassName() const {
    return "FieldMapObject";
}

FieldMapObject::LoadedModel::LoadedModel() = default;
FieldMapObject::LoadedModel::~LoadedModel() = default;

namespace {

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit) {
    return (value + unit - 1) / unit * unit;
}

// The whole file in a block the field owns; null when it cannot be read or had.
void* readWhole(Component::ComponentBase& owner, Xellib::File& file, std::uint32_t& size) {
    size = file.getSize();
    void* block = size > 0 ? owner.allocOwned(size, 32) : nullptr;
    if (block != nullptr && file.read(block, size) != 0) {
        owner.freeOwned(block);
        block = nullptr;
    }
    return block;
}

} // namespace

void FieldMapObject::loadField(Component::Model* modelComponent, const std::string& modelPath,
                               const std::string& texturePath, const std::string& name) {
    if (modelComponent != nullptr) {
        modelComponent->setUserName(name);
    }
    Xellib::File modelFile;
    Xellib::File textureFile;
    if (!modelFile.open(modelPath) || !textureFile.open(texturePath)) {
        return;
    }
    std::uint32_t textureSize = 0;
    std::uint32_t modelSize = 0;
    void* textureImage = readWhole(*this, textureFile, textureSize);
    void* modelImage = readWhole(*this, modelFile, modelSize);
    const auto freeFiles = [&] {
        freeOwned(textureImage);
        freeOwned(modelImage);
    };
    // The pack's count is its second word; a pack too short to hold it is refused like a missing file.
    if (textureImage == nullptr || modelImage == nullptr || textureSize < 8) {
        freeFiles();
        return;
    }
    const auto* modelBytes = static_cast<const std::uint8_t*>(modelImage);
    std::uint32_t textureCount = 0;
    std::memcpy(&textureCount, static_cast<const std::uint8_t*>(textureImage) + 4, sizeof textureCount);
    std::uint64_t imageSize = 0;
    std::uint64_t stagingSize = 0;
    try {
        imageSize = roundUp(Xellib::CQmd2::computeImageSize(modelBytes, modelSize), 16);
        stagingSize = Xellib::CQmd2::computeStagingSize(modelBytes, modelSize);
    } catch (const Xellib::Resource::CorruptImage&) {
        freeFiles();
        return;
    }
    const std::uint64_t recordsSize =
        roundUp(std::uint64_t{sizeof(Xellib::TextureRecord)} * textureCount, 16);
    const std::uint64_t cpuSize = imageSize + recordsSize + 64;
    EngineMemory* memory = getEngineMemory();
    void* cpuBlock = cpuSize <= UINT32_MAX ? allocOwned(cpuSize, 32) : nullptr;
    void* gpuBlock = memory != nullptr && stagingSize > 0 && stagingSize <= UINT32_MAX
                         ? memory->allocGpu(static_cast<std::uint32_t>(stagingSize), 32, this)
                         : nullptr;
    if (cpuBlock == nullptr || (stagingSize > 0 && gpuBlock == nullptr)) {
        freeOwned(cpuBlock);
        if (gpuBlock != nullptr) {
            memory->free(gpuBlock);
        }
        freeFiles();
        return;
    }
    auto loaded = std::make_unique<LoadedModel>();
    loaded->textures = std::make_unique<Xellib::DataTexture>();
    loaded->model = std::make_unique<Xellib::CQmd2>();
    bool built = false;
    try {
        loaded->textures->construct(static_cast<const std::uint8_t*>(textureImage), textureSize,
                                    static_cast<std::uint8_t*>(cpuBlock) + imageSize);
        built = loaded->model->construct(modelBytes, modelSize, cpuBlock, gpuBlock) == 1;
    } catch (const Xellib::Resource::CorruptImage&) {
        built = false;
    }
    freeFiles();
    if (!built) {
        loaded.reset();
        freeOwned(cpuBlock);
        if (gpuBlock != nullptr) {
            memory->free(gpuBlock);
        }
        return;
    }
    _holder->fieldNames.push_back({name, {0, 0}});
    Xellib::CQmd2* model = loaded->model.get();
    Xellib::DataTexture* textures = loaded->textures.get();
    _holder->models.push_back(std::move(loaded));
    addModel(modelComponent, model, textures, name);
}

void FieldMapObject::addModel(Component::Model* modelComponent, Xellib::CQmd2* model,
                              Xellib::DataTexture* textures, const std::string& name) {
    if (modelComponent == nullptr) {
        return;
    }
    modelComponent->setUserName(name);
    modelComponent->setModel(model, textures, 0);
    attachChild(modelComponent);
}

Component::Model* FieldMapObject::createModel(Xellib::CQmd2* model, Xellib::DataTexture* textures,
                                              const std::string& name) {
    auto* component = createComponent<Component::Model>(true);
    addModel(component, model, textures, name);
    return component;
}

Component::ComponentBase* FieldMapObject::addCollision(const void* image, std::size_t size,
                                                       const std::string& name) {
    if (image == nullptr) {
        assertReport("colData", "Runtime\\Private\\Obj\\FieldMapObject", 102);
        return nullptr;
    }
    Holder& holder = *_holder;
    if (holder.top == nullptr) {
        holder.top = createComponent<Component::FieldCollisionBlockTop>(true);
        holder.top->group = 2;
        holder.top->mask = 2;
        holder.top->blockData().isStatic = 1;
        holder.top->blockData().groundAware = 1;
        attachChild(holder.top);
    }
    auto* block = createComponent<Component::CollisionBlock>(true);
    block->setUserName(name);
    if (!block->setPolyData(image, size)) {
        // The block stays, empty: nothing stands on it, and the user is told why.
        Xellib::DebugLog::getInstance().printError(tsd::string(
            ("field collision \"" + name + "\" refused: its polygon data does not hold together").c_str()));
    }
    block->blockData().isStatic = 1;
    block->blockData().groundAware = 1;
    block->group = 2;
    block->mask = 2;
    return holder.top->attachChild(block);
}

Component::CollisionBlock* FieldMapObject::findCollisionBlock(const std::string& name) {
    const std::vector<ComponentBase*> found = getComponentsByName(name.c_str());
    return found.empty() ? nullptr : dynamic_cast<Component::CollisionBlock*>(found.front());
}

bool FieldMapObject::castRay(const Vector4& start, const Vector4& end, Component::HitList* out) {
    float best = -1.0f;
    for (ComponentBase* child : getChildren()) {
        auto* collision = dynamic_cast<CollisionBase*>(child);
        if (collision == nullptr) {
            continue;
        }
        Vector4 from = start;
        Vector4 to = end;
        Component::HitList scratch;
        if (!collision->checkCollisionRay(from, to, &scratch)) {
            continue;
        }
        if (out == nullptr) {
            return true;
        }
        const float d = lengthSq(sub(scratch.point, start));
        if (best < 0.0f || d < best) {
            *out = scratch;
            best = d;
        }
    }
    return best >= 0.0f;
}

} // namespace XelEngine
