#include "Game/Presentation/BloodSettings.h"
#include "Xellib/Source/System/Singleton.h"

#include "Platform/Rand.h"
#include "Xellib/Source/System/HashName.h"

void RandRange::roll() {
    current = minimum + (maximum - minimum) * (static_cast<float>(Crt::rand() % 1000) * 0.001f);
}

CScreenBloodSetting::CScreenBloodSetting() = default;

CDewBloodSetting::CDewBloodSetting() {
    range.maximum = 1.0f;
    direction = {0.0f, -1.0f, 0.0f, 0.0f};
}

CStickerBloodSetting::CStickerBloodSetting() {
    range.minimum = -3.1415927f;
    range.maximum = 3.1415927f;
    range.roll();
}

namespace {
CDewBloodSetting g_dewBloodSetting;
CStickerBloodSetting g_stickerBloodSetting;
} // namespace

CDewBloodSetting& DewBloodSetting() {
    return g_dewBloodSetting;
}

CStickerBloodSetting& StickerBloodSetting() {
    return g_stickerBloodSetting;
}

namespace {
// The sticker's start angle was drawn once at start-up and stays.
void resetForTesting() {
    g_dewBloodSetting = CDewBloodSetting{};
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);
} // namespace
