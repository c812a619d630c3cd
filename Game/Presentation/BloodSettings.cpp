/*
 * Rolls the random look of blood drawn on the screen and keeps the two global settings, one for
 * blots and one for drops. Constructors and Roll both go through RollBase and then draw the range
 * of their own kind, so a setting holds rolled values from construction on.
 */
#include "Game/Presentation/BloodSettings.h"

#include "Platform/Rand.h"
#include "Xellib/Source/System/Singleton.h"

float RandRange::roll() {
    // The fraction runs from 0 to 0.999, so a range of 2 to 4 with remainder 500 gives 3.
    current = minimum + (maximum - minimum) * (static_cast<float>(Crt::rand() % 1000) * 0.001f);
    return current;
}

CScreenBloodSetting::CScreenBloodSetting() {
    RollBase();
}

void CScreenBloodSetting::Roll() {
    RollBase();
}

void CScreenBloodSetting::RollBase() {
    const float size = sizeRange.roll();
    const float width = widthRange.roll();
    const float height = heightRange.roll();
    fadeRange.roll();
    // With size 0.5, width 0.1 and reference[3] 0.5625, x becomes 0.3375.
    scale = {(size + width) * reference[3], size + height, 0.0f, 1.0f};
}

CStickerBloodSetting::CStickerBloodSetting() {
    angleRange.roll();
}

void CStickerBloodSetting::Roll() {
    RollBase();
    angleRange.roll();
}

CDewBloodSetting::CDewBloodSetting() {
    speedRange.roll();
}

void CDewBloodSetting::Roll() {
    RollBase();
    speedRange.roll();
}

namespace {
CDewBloodSetting g_dewBloodSetting;
CStickerBloodSetting g_stickerBloodSetting;

void resetBloodSettingsForTesting() {
    g_dewBloodSetting = CDewBloodSetting{};
    g_stickerBloodSetting = CStickerBloodSetting{};
}
const Xellib::SingletonResetRegistration g_resetBloodSettings(&resetBloodSettingsForTesting);
} // namespace

CDewBloodSetting& DewBloodSetting() {
    return g_dewBloodSetting;
}

CStickerBloodSetting& StickerBloodSetting() {
    return g_stickerBloodSetting;
}
