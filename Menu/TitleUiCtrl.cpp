#include "Menu/TitleUiCtrl.h"

#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr std::uint32_t kPadButtons = (1u << 25) - 1; // buttons 0 to 24
constexpr std::uint32_t kLeftOrRightClick = 0x3;

std::atomic<CTitleUiCtrl*> g_instance{nullptr};

void resetForTesting() {
    g_instance = nullptr;
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

CTitleUiCtrl::~CTitleUiCtrl() {
    Release();
}

CTitleUiCtrl* CTitleUiCtrl::GetInstance() {
    return g_instance;
}

void CTitleUiCtrl::Init() {
    g_instance = this;
    active = false;
    mode = kNone;
}

void CTitleUiCtrl::Release() {
    CTitleUiCtrl* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

void CTitleUiCtrl::Load(CFileCatalog* catalog, const char* screen) {
    _catalog = catalog;
    screenName = screen != nullptr ? screen : "";
}

void CTitleUiCtrl::Setup() {
    _built = !screenName.empty();
}

bool CTitleUiCtrl::AnyButtonOrClick() {
    const Xellib::Pad pad(0);
    return (pad.pressed & kPadButtons) != 0 ||
           (Xellib::WmMouse::getInstance()->state().pressed & kLeftOrRightClick) != 0;
}

void CTitleUiCtrl::Update(float step) {
    switch (mode) {
    case kLogos:
        // A button or click while the logo is full cuts it to its fade-out, never past it.
        if (logoTimer >= kLogoFadeInEnd && logoTimer < kLogoFullEnd && AnyButtonOrClick()) {
            logoTimer = kLogoFullEnd;
        }
        logoTimer += step;
        if (logoTimer >= kLogoEnd) {
            mode = kNone;
        }
        break;
    case kWarning:
        logoTimer += step;
        if (logoTimer >= kWarningEnd || AnyButtonOrClick()) {
            shown = false;
            mode = kNone;
        }
        break;
    case kTitle:
        if (AnyButtonOrClick()) {
            shown = false;
            mode = kNone;
        }
        break;
    default:
        break;
    }
}

float CTitleUiCtrl::LogoAlpha() const {
    if (logoTimer < kLogoFadeInEnd) {
        return std::clamp(logoTimer / kLogoFadeInEnd, 0.0f, 1.0f);
    }
    if (logoTimer < kLogoFullEnd) {
        return 1.0f;
    }
    return std::clamp((kLogoEnd - logoTimer) / (kLogoEnd - kLogoFullEnd), 0.0f, 1.0f);
}

void CTitleUiCtrl::StartLogo(std::int32_t logo) {
    active = true;
    mode = kLogos;
    logoIndex = logo;
    logoTimer = 0.0f;
}

void CTitleUiCtrl::StartWarning() {
    active = true;
    mode = kWarning;
    logoTimer = 0.0f;
    shown = true;
}

void CTitleUiCtrl::StartTitle() {
    shown = true;
}

void CTitleUiCtrl::HideAll() {
    shown = false;
}

void CTitleUiCtrl::ShowLogos() {
    ++logoDraws;
}
