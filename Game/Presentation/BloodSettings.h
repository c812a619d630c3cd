#pragma once

#include <array>
#include <cstdint>

// A range drawn again for every spawned blood: current = minimum + (maximum - minimum) x
// ((rand() % 1000) x 0.001).
struct RandRange {
    float minimum = 0.0f;
    float maximum = 0.0f;
    float current = 0.0f;

    void roll();
};

// Least form: the screen-blood setting's start values; the blood module fills the rest when it sets up.
class CScreenBloodSetting {
public:
    CScreenBloodSetting();
    virtual ~CScreenBloodSetting() = default;

    std::array<float, 2> scale{1.0f, 1.0f};
    std::array<float, 2> referenceScreen{1920.0f, 1080.0f};
    std::array<float, 2> aspect{16.0f / 9.0f, 9.0f / 16.0f};
    RandRange range;
};

// Drops on the camera.
class CDewBloodSetting : public CScreenBloodSetting {
public:
    CDewBloodSetting();
    std::array<float, 4> direction{};
};

// Stickers on the screen; the angle is drawn once at start-up.
class CStickerBloodSetting : public CScreenBloodSetting {
public:
    CStickerBloodSetting();
};

// The two settings that exist from start-up. Threads: Update thread.
CDewBloodSetting& DewBloodSetting();
CStickerBloodSetting& StickerBloodSetting();
