#pragma once

#include "Game/Presentation/ModelComponent.h"

#include <cstdint>

class TPawn;

// The model of a character: per-body-part dead effects, the tension look it copies to another pawn, the
// body shake added to its world matrix and the sticker part "body". Update thread.
class CCharacterModelComponent : public CModelComponent {
public:
    static constexpr const char* kClassName = "CCharacterModelComponent";

    enum eTension : std::int32_t { High = 0, Berserk = 1, OverBerserk = 2 };

    CCharacterModelComponent(IEvent* owner, const CStringHash& name);

    // With the body shake: the live one on the update side, the one the last sync copied on the draw side.
    void getWorldMatrix(Matrix44& out) override;
    void sync() override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    const char* GetStickerPartName() const override { return "body"; }

    // Sends the tension look and the blood rate to the other pawn's hub.
    void SyncAppearance(TPawn* other);

    eTension tension = High;
    // Written by the character's update.
    Xellib::Vector4 shakeOffset{0.0f, 0.0f, 0.0f, 0.0f};

private:
    // shakeOffset as the sync phase left it, for the draw side.
    Xellib::Vector4 _drawnShakeOffset{0.0f, 0.0f, 0.0f, 0.0f};
};

// When the dead effects of a dying pawn start and end, in seconds from the death. Roll fills the delay
// and shortens the effect times for a quick death; the record is changed in place. Update thread.
struct DeathTiming {
    float delay = 0.0f;
    float delayMin = 0.0f;
    float delayMax = 0.0f;
    float effectLead = 0.0f;
    float effectLength = 0.0f;
    float afterEffect = 0.0f;

    void Roll(bool quick);
};
