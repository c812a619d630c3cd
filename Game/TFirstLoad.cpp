#include "Game/TFirstLoad.h"

#include "Game/TUpdateColorGrading.h"
#include "PostEffect/Yebis.h"
#include "Xellib/Source/Resource/DataPack.h"

namespace {

const Xellib::Texture* findColorGrading(const CFileCatalog& catalog, const std::string& name) {
    const CFileCatalog::Entry* pack = catalog.Find(CHashWrap("color_grading"));
    if (pack == nullptr || !pack->dataPackHandle.isLoaded()) {
        return nullptr;
    }
    const auto& textures = pack->GetDataPack().GetTextures();
    const auto found = textures.find(CHashWrap(name.c_str()));
    return found != textures.end() ? found->second : nullptr;
}

} // namespace

TFirstLoad::TFirstLoad(IEvent* applicationHub) : _applicationHub(applicationHub) {
    if (applicationHub != nullptr) {
        applicationHub->AddChild(&_binding);
        _binding.Bind(CHashWrap("UpdateColorGrading"), [this](void* data) {
            onUpdateColorGrading(data != nullptr ? *static_cast<const std::string*>(data) : std::string());
            return false;
        });
    }
}

TFirstLoad::~TFirstLoad() {
    Yebis::setColorGradingTexture(nullptr);
    _binding.RemoveAllHandlers();
    if (_applicationHub != nullptr) {
        _applicationHub->RemoveChild(&_binding);
    }
}

void TFirstLoad::onUpdateColorGrading(const std::string& name) {
    appendChild(new TUpdateColorGrading(findColorGrading(_catalog, name)));
}
