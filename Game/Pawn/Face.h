#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/ModelComponent.h"
#include "Xellib/Source/Graphic/Qmd/LipSyncTrack.h"
#include "Xellib/Source/Graphic/Qmd/QmoFusion.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Xellib {
class CQmo;
}

// The argument of "StartEmotion": the emotion's name and the blend time in frames.
struct EmotionRequest {
    CHashWrap emotion;
    float blend = 0.0f;
};

// Emotion index by name ("NoneEmotion" 0 ... "Unique5Emotion" 20); -1 for any other name.
std::int32_t FaceEmotionIndex(std::uint32_t nameHash);
// 'a' 1, 'i' 2, 'u' 3, 'e' 4, 'o' 5; anything else 0.
std::int32_t FaceVowel(char character);

// A character's face: a model with two blended tracks of one face motion laid out by emotion (70
// frames each): the eyes, which blink on their own every five to seven seconds, and the mouth, which
// follows the vowels of a talk's lip-sync track. Update thread.
class CFaceComponent : public CModelComponent {
public:
    static constexpr const char* kClassName = "CFaceComponent";
    static constexpr float kBlinkClosedSeconds = 0.1666f;

    // One track: a motion instance with its blend over the face motion, and the joints it leaves out.
    struct Track {
        Xellib::CQmoInstance instance;
        Xellib::CQmoFusion fusion;
        Xellib::CQmo* motion = nullptr;
        std::vector<std::string> leftOut;
        bool bound = false;
    };

    CFaceComponent(IEvent* owner, const CStringHash& name, const CFaceSetting& setting);
    ~CFaceComponent() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    // After the model's variant changed: the tracks take the face motion again; a bound one is bound
    // again and replays its pose at once.
    bool changeModel(std::uint32_t key) override;

    // The lip-sync reader's call for every passed key.
    void OnVowel(char character);

    const Track& EyeTrack() const { return _eye; }
    const Track& MouthTrack() const { return _mouth; }
    std::int32_t EyeState() const { return _eyeState; }
    std::int32_t Vowel() const { return _vowel; }
    std::int32_t Emotion() const { return _emotion; }
    bool IsActive() const { return _active != 0; }
    const Xellib::LipSyncTrack& LipSync() const { return _lipSync; }

private:
    void setUpTracks();
    // The first motion of the face motion's pack, or null.
    Xellib::CQmo* findFaceMotion() const;
    void startFaceMotion();
    void endFaceMotion();
    void startEmotion(std::uint32_t nameHash, float blend);
    void bindTrack(Track& track);
    void resetTrack(Track& track);
    void playEye(float blend);
    void playMouth(float blend);
    static void play(Track& track, float start, float end, float blend);
    void openStep();
    void closeStep();
    void schedule(float seconds, bool close);

    CHashWrap _faceMotionResource;
    CHashWrap _lipSyncResource;
    CCacheResource* _cacheResource;
    Xellib::LipSyncData _lipSyncData;
    const Xellib::LipSyncData* _lipSyncPlace = nullptr;
    Xellib::LipSyncTrack _lipSync;
    Track _eye;
    Track _mouth;
    Xellib::CQmo* _faceMotion = nullptr;
    std::int32_t _eyeState = 0;
    std::int32_t _vowel = 0;
    std::int32_t _emotion = 0;
    std::uint8_t _active = 1;
};

// The face part: owns the face component. Update thread.
class TFace : public TPawnComponent {
public:
    TFace(CEvent* pawnHub, const CStringHash& name, const CFaceSetting& setting);
    std::int32_t first() override { return Idle; }
    CFaceComponent* GetFace() const { return static_cast<CFaceComponent*>(GetComponent()); }
};

TFace* CreateFacePart(TPawn* pawn, const CStringHash& name, const CFaceSetting& setting);
