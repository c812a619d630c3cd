#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>

class CScreenBloodComponent;

// A range drawn again for every spawned blood: current = minimum + (maximum - minimum) x
// ((rand() % 1000) x 0.001).
struct RandRange {
    float minimum = 0.0f;
    float maximum = 0.0f;
    float current = 0.0f;

    // Returns the drawn value.
    float roll();
};

// What one blot or drop on the screen looks like: where it sits (normalised screen coordinates), its
// colour and size, how fast it fades and its two textures. Spawning copies a global setting into the
// component, which rolls its own values. Update thread.
class CScreenBloodSetting {
public:
    CScreenBloodSetting();
    virtual ~CScreenBloodSetting() = default;

    // A component of the setting's kind with this setting applied; the base makes none.
    virtual CScreenBloodComponent* Create() const { return nullptr; }
    // Rolls the ranges, then the quad's half-size, kept square-true on the reference screen.
    virtual void Roll();

    std::array<float, 4> position{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> color{1.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> scale{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> reference{1920.0f, 1080.0f, 1.7777778f, 0.5625f};
    RandRange sizeRange{0.0f, 1.0f, 0.0f};
    RandRange widthRange{0.0f, 1.0f, 0.0f};
    RandRange heightRange{0.0f, 1.0f, 0.0f};
    // Life lost per frame.
    RandRange fadeRange{0.0f, 1.0f, 0.0f};
    CHashWrap texture;
    CHashWrap normalTexture;

protected:
    void RollBase();
};

// A blot near the edge of the screen, turned by a rolled angle.
class CStickerBloodSetting : public CScreenBloodSetting {
public:
    CStickerBloodSetting();

    CScreenBloodComponent* Create() const override;
    void Roll() override;

    RandRange angleRange{-3.1415927f, 3.1415927f, 0.0f};
};

// A drop running down the screen; its trail's segments take their speeds from the fifth range.
class CDewBloodSetting : public CScreenBloodSetting {
public:
    CDewBloodSetting();

    CScreenBloodComponent* Create() const override;
    void Roll() override;

    RandRange speedRange{0.0f, 1.0f, 0.0f};
    // Carried, not read by the trail.
    std::array<float, 4> fallDirection{0.0f, -1.0f, 0.0f, 0.0f};
    float angleJitter = 3.1415927f;
};

// The two settings that exist from start-up, filled by InitDewBloodSetting. Update thread.
CDewBloodSetting& DewBloodSetting();
CStickerBloodSetting& StickerBloodSetting();
