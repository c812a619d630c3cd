#include "Xellib/Source/System/Listener.h"

#include "Xellib/Source/System/Annex.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

constexpr std::uint32_t kBackgroundHash = hashName("Background");

} // namespace

Listener::~Listener() {
    unregister(_nameHash);
}

void Listener::notify() {
    Annex* annex = AnnexRegistry::find(_nameHash);
    if (annex == nullptr) {
        return;
    }
    if (Listener* listener = ListenerRegistry::find(_nameHash)) {
        listener->onAnnex(annex);
    }
}

std::size_t Listener::unregister(std::uint32_t hash) {
    return ListenerRegistry::erase(hash);
}

ListenerBackground::ListenerBackground() {
    setNameHash(registerListener(this));
}

std::uint32_t ListenerBackground::registerListener(Listener* listener) {
    return ListenerRegistry::insert(kBackgroundHash, listener) ? kBackgroundHash : 0;
}

void ListenerBackground::onAnnex(Annex* annex) {
    if (const auto* background = dynamic_cast<const AnnexBackground*>(annex)) {
        _background = background->background() != 0;
    }
}

} // namespace Xellib

namespace Xellib {
namespace {
void resetListenerForTesting() {
    ListenerRegistry::clearForTesting();
    AnnexRegistry::clearForTesting();
}
const SingletonResetRegistration g_resetListener(&resetListenerForTesting);
} // namespace
} // namespace Xellib
