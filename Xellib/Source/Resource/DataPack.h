#pragma once

#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/RestructTexture.h"
#include "Xellib/Source/Resource/ModelLoadData.h"
#include "Xellib/Source/Resource/TextureLoadData.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Xellib {
class Texture;
}
namespace XelEngine::Component::Action {
class ActManager;
class ActCombo;
} // namespace XelEngine::Component::Action

namespace DataPack {

// Bytes of one contained file inside the resident container.
struct Span {
    const std::uint8_t* address = nullptr;
    std::uint32_t size = 0;
};

// Finds the head block: the first block whose flag word is 0. An empty span when there is none; throws
// Xellib::Resource::CorruptImage when the block table does not fit the image.
Span findHead(const std::uint8_t* image, std::uint32_t size);
// The head block's entry count, 0 without a head block; same failure.
std::int32_t entryCount(const std::uint8_t* image, std::uint32_t size);

// How a pack reaches the engine's action components; the engine installs this at start-up, since the
// framework cannot see the engine. All calls are made under the data-pack mutex.
struct EngineHooks {
    XelEngine::Component::Action::ActManager* (*createActManager)() = nullptr;
    void (*registActData)(XelEngine::Component::Action::ActManager* manager, const std::uint8_t* block,
                          std::uint32_t size) = nullptr;
    XelEngine::Component::Action::ActCombo* (*createActCombo)() = nullptr;
    void (*registCombo)(XelEngine::Component::Action::ActCombo* combo, const std::uint8_t* block,
                        std::uint32_t size) = nullptr;
    // Each deactivates the component and queues it for deletion.
    void (*retireActManager)(XelEngine::Component::Action::ActManager* manager) = nullptr;
    void (*retireActCombo)(XelEngine::Component::Action::ActCombo* combo) = nullptr;
};
void setEngineHooks(const EngineHooks& hooks);
const EngineHooks& engineHooks();
// Shared by every pack load in the process so loaders of different arenas never create components at once.
std::mutex& dataPackMutex();

// A container's head: every contained file filed by kind and name hash. Built on the loader thread.
class Head : public CXmlReader {
public:
    Head();
    ~Head() override;

    // Always false: the head points into the container, so its bytes stay. A container that does not hold
    // together leaves the head empty and failed and logs why.
    bool load(const std::uint8_t* image, std::uint32_t size);
    void OnNode(CXmlNode node) override;
    void addEntry(const std::uint8_t* address, std::uint32_t size, CHashWrap name, CHashWrap kind,
                  const std::string& text);

    bool HasFailed() const noexcept { return !_failure.empty(); }
    const std::string& GetFailure() const noexcept { return _failure; }

    const HashTable<CModelLoadData>& GetModels() const noexcept { return _models; }
    const HashTable<CTextureLoadData>& GetTexturePacks() const noexcept { return _texturePacks; }
    const HashTable<Xellib::RestructTexture>& GetRestructuredSets() const noexcept { return _restructured; }
    const HashTable<Xellib::CQmo>& GetMotions() const noexcept { return _motions; }
    const HashTable<Xellib::Texture*>& GetTextures() const noexcept { return _textures; }
    const HashTable<Span>& GetActionPackages() const noexcept { return _actionPackages; }
    const HashTable<Span>& GetComboPackages() const noexcept { return _comboPackages; }
    const HashTable<Span>& GetAdjustPackages() const noexcept { return _adjustPackages; }
    const HashTable<Span>& GetQchEntries() const noexcept { return _qch; }
    const HashTable<Span>& GetBinaries() const noexcept { return _binaries; }
    const std::vector<Span>& GetBinaryList() const noexcept { return _binaryList; }
    const HashTable<Span>& GetJsonEntries() const noexcept { return _json; }
    const HashTable<Span>& GetNavigationEntries() const noexcept { return _navigation; }
    const HashTable<Span>& GetPngEntries() const noexcept { return _png; }
    const HashTable<Span>& GetCutscenePackages() const noexcept { return _cutscenes; }
    const HashTable<Span>& GetLslEntries() const noexcept { return _lsl; }
    const HashTable<Xellib::CQcm>& GetCameraMotions() const noexcept { return _cameraMotions; }
    XelEngine::Component::Action::ActManager* GetActManager() const noexcept { return _actManager; }
    XelEngine::Component::Action::ActCombo* GetActCombo() const noexcept { return _actCombo; }
    const Span& GetContainer() const noexcept { return _container; }

private:
    void fileElement(const CXmlNode& node);
    void finishLoadRecords();
    void buildRestructuredSets();
    void createComponents();
    void clearTables();

    HashTable<CModelLoadData> _models;
    HashTable<CTextureLoadData> _texturePacks;
    HashTable<Xellib::RestructTexture> _restructured;
    HashTable<Xellib::CQmo> _motions;
    HashTable<Xellib::Texture*> _textures;
    HashTable<Span> _actionPackages;
    HashTable<Span> _comboPackages;
    HashTable<Span> _adjustPackages;
    HashTable<Span> _qch;
    HashTable<Span> _binaries;
    std::vector<Span> _binaryList;
    HashTable<Span> _json;
    HashTable<Span> _navigation;
    HashTable<Span> _cutscenes;
    HashTable<Span> _lsl;
    HashTable<Span> _png;
    HashTable<Xellib::CQcm> _cameraMotions;
    XelEngine::Component::Action::ActManager* _actManager = nullptr;
    XelEngine::Component::Action::ActCombo* _actCombo = nullptr;
    Span _container;
    std::int32_t _fileIndex = 1;

    // The head block's entry table, checked against the container.
    const std::uint8_t* _headBlock = nullptr;
    std::int32_t _entryCount = 0;
    std::string _failure;
};

} // namespace DataPack
