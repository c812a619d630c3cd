#include "Xellib/Source/System/NetworkSub.h"

#include <atomic>

#include "Platform/Store/SteamApi.h"

namespace NetworkSub {
namespace {

// Written by callbacks on the main or the Update thread, read by the main loop.
std::atomic<bool> overlayActive{false};

// The overlay notification's callback object, registered before the entry point runs.
class OverlayCallback final : public CCallbackBase {
public:
    OverlayCallback() { SteamAPI_RegisterCallback(this, GameOverlayActivated_t::k_iCallback); }
    ~OverlayCallback() override {
        if (m_nCallbackFlags & k_ECallbackFlagsRegistered)
            SteamAPI_UnregisterCallback(this);
    }
    void Run(void* record, bool, SteamAPICall_t) override { Run(record); }
    void Run(void* record) override { OnOverlayActivate(static_cast<GameOverlayActivated_t*>(record)); }
    int GetCallbackSizeBytes() override { return sizeof(GameOverlayActivated_t); }
};

OverlayCallback overlayCallback;

} // namespace

void Initialize() {}

void OnOverlayActivate(GameOverlayActivated_t* record) {
    overlayActive.store(record && record->m_bActive != 0, std::memory_order_relaxed);
}

bool IsOverlayActive() {
    return overlayActive.load(std::memory_order_relaxed);
}

} // namespace NetworkSub
