#include "Game/Pawn/Face.h"

#include "Common/NameHashConstants.h"
#include "Common/StartSettingsReader.h"
#include "Common/TimerEventComponent.h"
#include "Platform/Rand.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Resource/DataPack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr std::int32_t kFramesPerEmotion = 70;

const std::array<const char*, 21> kEmotions = {
    "NoneEmotion",    "JoyEmotion",     "FunEmotion",    "AngerEmotion",   "SadEmotion",     "WatchEmotion",
    "GrinEmotion",    "BitterEmotion",  "LostEmotion",   "HalfEyeEmotion", "LonelyEmotion",  "SeriousEmotion",
    "CryEmotion",     "ShockEmotion",   "PainEmotion",   "RegretEmotion",  "Unique1Emotion", "Unique2Emotion",
    "Unique3Emotion", "Unique4Emotion", "Unique5Emotion"};

// Eye poses: open, closed. Mouth poses: no vowel, then the five vowels' single frames.
constexpr std::array<std::pair<int, int>, 2> kEyePoses = {{{0, 50}, {50, 60}}};
constexpr std::array<std::pair<int, int>, 6> kMouthPoses = {
    {{0, 30}, {40, 40}, {45, 45}, {50, 50}, {55, 55}, {60, 60}}};

std::vector<std::string> lettered(const std::string& stem, char first, char last) {
    std::vector<std::string> names;
    for (char c = first; c <= last; ++c) {
        names.push_back(stem + c);
    }
    return names;
}

std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(stem + "0" + std::to_string(i));
    }
    return names;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& names) {
    to.insert(to.end(), names.begin(), names.end());
}

// The mouth-area joints the eye track leaves out (44).
const std::vector<std::string>& mouthJoints() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names{"face_root",     "head",          "cheek_up_R_00", "cheek_up_R_01",
                                       "cheek_up_L_00", "cheek_up_L_01", "nose_a",        "nose_b",
                                       "mouth_root",    "mouth_up_root", "tooth_up_a",    "tooth_up_b"};
        append(names, lettered("mouth_up_", 'A', 'I'));
        append(names, {"mouth_under_root", "tooth_under"});
        append(names, lettered("mouth_under_", 'A', 'G'));
        append(names, lettered("tongue_", 'a', 'd'));
        append(names, {"jow_root_a", "jow_root_b", "cheek_R_under_00", "cheek_L_under_00"});
        append(names, numbered("shiwa_obj_", 6));
        return names;
    }();
    return kNames;
}

// The eye-area joints the mouth track leaves out (55).
const std::vector<std::string>& eyeJoints() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names{"face_root", "head"};
        for (const std::string side : {"R", "L"}) {
            names.push_back("eyebrow_root_" + side);
            append(names, lettered("eyebrow_" + side + "_", 'A', 'E'));
            append(names, {"eye_" + side + "_root", "eye_" + side, "pupil_" + side,
                           "pupil_" + side + "_hi_00", "eyelid_" + side + "_root"});
            append(names, lettered("eyelid_" + side + "_", 'A', 'L'));
            if (side == "R") {
                names.push_back("eyelid_R_R");
            }
            append(names, {"eye_futae_root_" + side, "eye_futae_" + side + "_a", "eye_futae_" + side + "_b"});
        }
        return names;
    }();
    return kNames;
}

float fusionFrames() {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const auto& numbers = settings->GetRoot().firstNumbers;
    const auto found = numbers.find(CHashWrap("FaicalFusionFrame"));
    if (found == numbers.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return std::bit_cast<float>(found->second);
}

struct BlinkStep {
    CFaceComponent* face;
    void (*step)(CFaceComponent*);
    void operator()() const { step(face); }
};

} // namespace

std::int32_t FaceEmotionIndex(std::uint32_t nameHash) {
    static const std::unordered_map<std::uint32_t, std::int32_t> kIndex = [] {
        std::unordered_map<std::uint32_t, std::int32_t> index;
        for (std::size_t i = 0; i < kEmotions.size(); ++i) {
            index.emplace(Xellib::hashName(kEmotions[i]), static_cast<std::int32_t>(i));
        }
        return index;
    }();
    const auto found = kIndex.find(nameHash);
    return found != kIndex.end() ? found->second : -1;
}

std::int32_t FaceVowel(char character) {
    switch (character) {
    case 'a':
        return 1;
    case 'i':
        return 2;
    case 'u':
        return 3;
    case 'e':
        return 4;
    case 'o':
        return 5;
    default:
        return 0;
    }
}

CFaceComponent::CFaceComponent(IEvent* owner, const CStringHash& name, const CFaceSetting& setting)
    : CModelComponent(owner, name), _faceMotionResource(setting.faceMotionResource),
      _lipSyncResource(setting.lipSyncResource), _cacheResource(setting.cacheResource) {
    _eye.leftOut = mouthJoints();
    _mouth.leftOut = eyeJoints();
    Bind(NameHashConstants::StartPawn, [this](void*) {
        setUpTracks();
        return true;
    });
    Bind(CHashWrap("StartTalkAction"), [this](void* data) {
        if (data != nullptr) {
            _lipSync.selectClip(static_cast<const CHashWrap*>(data)->GetHash());
        }
        return false;
    });
    Bind(CHashWrap("StartEmotion"), [this](void* data) {
        if (data != nullptr) {
            const auto* request = static_cast<const EmotionRequest*>(data);
            startEmotion(request->emotion.GetHash(), request->blend);
        }
        return false;
    });
    Bind(CHashWrap("StartFaceMotion"), [this](void*) { return startFaceMotion(), false; });
    Bind(CHashWrap("EndFaceMotion"), [this](void*) { return endFaceMotion(), false; });
}

CFaceComponent::~CFaceComponent() = default;

void CFaceComponent::registerClassNames() {
    CModelComponent::registerClassNames();
    registerClassName(kClassName);
}

void CFaceComponent::setUpTracks() {
    _faceMotion = findFaceMotion();
    _lipSyncPlace = nullptr;
    if (_cacheResource != nullptr) {
        const CFileCatalogEntry* lips = _cacheResource->Find(_lipSyncResource);
        if (lips != nullptr && lips->dataPackHandle.isLoaded() &&
            !lips->GetDataPack().GetLslEntries().empty()) {
            const DataPack::Span& span = lips->GetDataPack().GetLslEntries().begin()->second;
            if (Xellib::LipSyncData::check(span.address, span.size) == nullptr) {
                _lipSyncData = {span.address, span.size};
                _lipSyncPlace = &_lipSyncData;
            }
        }
    }
    if (_faceMotion == nullptr) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string("face without its face motion shows no expression"));
    }
    _lipSync.selectClip(0);
    _lipSync.setDataPlace(&_lipSyncPlace);
    _lipSync.setCallback(
        [](std::uint8_t code, void* self) {
            static_cast<CFaceComponent*>(self)->OnVowel(static_cast<char>(code));
        },
        this);
    const std::int32_t nodes = _faceMotion != nullptr ? _faceMotion->getNodeCount() : 0;
    for (Track* track : {&_eye, &_mouth}) {
        track->instance.construct(nodes, nullptr);
        track->fusion.construct(nodes, nullptr);
        track->motion = _faceMotion;
    }
    if (_active != 0) {
        _active = 0;
        resetTrack(_eye);
        resetTrack(_mouth);
    }
}

Xellib::CQmo* CFaceComponent::findFaceMotion() const {
    const CFileCatalogEntry* motions =
        _cacheResource != nullptr ? _cacheResource->Find(_faceMotionResource) : nullptr;
    if (motions == nullptr || !motions->dataPackHandle.isLoaded() ||
        motions->GetDataPack().GetMotions().empty()) {
        return nullptr;
    }
    return const_cast<Xellib::CQmo*>(&motions->GetDataPack().GetMotions().begin()->second);
}

bool CFaceComponent::changeModel(std::uint32_t key) {
    if (!CModelComponent::changeModel(key)) {
        return false;
    }
    _faceMotion = findFaceMotion();
    for (Track* track : {&_eye, &_mouth}) {
        track->motion = _faceMotion;
        if (track->bound) {
            bindTrack(*track);
        }
    }
    if (_eye.bound) {
        playEye(0.0f);
    }
    if (_mouth.bound) {
        playMouth(0.0f);
    }
    return true;
}

void CFaceComponent::bindTrack(Track& track) {
    track.instance.setFusion(&track.fusion);
    if (track.motion != nullptr) {
        track.instance.bindMotion(track.motion);
        std::vector<std::int32_t> indices;
        for (const std::string& joint : track.leftOut) {
            const std::int32_t node = track.motion->findNodeByHash(Xellib::hashName(joint));
            if (node >= 0) {
                indices.push_back(node);
            }
        }
        track.instance.disableNodes(indices.data(), static_cast<std::int32_t>(indices.size()));
        // The track poses the face model's joints, which the model skins and draws.
        if (getModel() != nullptr) {
            track.instance.setMatrices(getInstance().getLocalPoses());
            track.instance.mapNodes(getModel());
            track.instance.setMotionOrder(false);
        }
    }
    track.bound = true;
}

void CFaceComponent::resetTrack(Track& track) {
    // The blend keeps its block: the next bind uses it again.
    track.instance.clearMotion();
    track.bound = false;
}

void CFaceComponent::play(Track& track, float start, float end, float blend) {
    if (track.motion != nullptr && blend > 0.0f) {
        track.fusion.start(track.instance, blend, 0);
    }
    track.instance.setLoopStart(start);
    track.instance.setEndFrame(end);
    track.instance.setFrame(start);
    track.instance.setLoop(true);
}

void CFaceComponent::playEye(float blend) {
    const auto [from, to] = kEyePoses[static_cast<std::size_t>(_eyeState)];
    const float base = static_cast<float>(kFramesPerEmotion * _emotion);
    play(_eye, base + static_cast<float>(from), base + static_cast<float>(to), blend);
}

void CFaceComponent::playMouth(float blend) {
    const auto [from, to] = kMouthPoses[static_cast<std::size_t>(_vowel)];
    const float base = static_cast<float>(kFramesPerEmotion * _emotion);
    play(_mouth, base + static_cast<float>(from), base + static_cast<float>(to), blend);
}

void CFaceComponent::startFaceMotion() {
    if (_active != 0) {
        return;
    }
    _active = 1;
    bindTrack(_eye);
    bindTrack(_mouth);
    playEye(0.0f);
    playMouth(0.0f);
    openStep();
}

void CFaceComponent::endFaceMotion() {
    if (_active == 0) {
        return;
    }
    _active = 0;
    resetTrack(_eye);
    resetTrack(_mouth);
}

void CFaceComponent::startEmotion(std::uint32_t nameHash, float blend) {
    const std::int32_t emotion = FaceEmotionIndex(nameHash);
    if (emotion < 0 || emotion == _emotion) {
        return;
    }
    _emotion = emotion;
    _eyeState = 0;
    playEye(blend);
    playMouth(blend);
}

void CFaceComponent::OnVowel(char character) {
    const std::int32_t vowel = FaceVowel(character);
    if (vowel == _vowel) {
        return;
    }
    _vowel = vowel;
    playMouth(fusionFrames());
}

void CFaceComponent::schedule(float seconds, bool close) {
    auto step = close ? +[](CFaceComponent* face) { face->closeStep(); }
                      : +[](CFaceComponent* face) { face->openStep(); };
    auto* timer = XelEngine::createComponent<CTimerEventComponent<BlinkStep>>(true, BlinkStep{this, step});
    timer->interval = seconds;
    timer->repeat = false;
    attachChild(timer);
}

void CFaceComponent::openStep() {
    if (_eyeState == 1) {
        _eyeState = 0;
        playEye(0.0f);
    }
    schedule(5.0f + static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f, true);
}

void CFaceComponent::closeStep() {
    if (!_eye.fusion.isActive()) {
        _eyeState = 1;
        playEye(0.0f);
    }
    schedule(kBlinkClosedSeconds, false);
}

void CFaceComponent::update(float step) {
    CModelComponent::update(step);
    if (_active == 0) {
        return;
    }
    _lipSync.advance(step * (1.0f / 60.0f));
    for (Track* track : {&_eye, &_mouth}) {
        // The instance steps its blend too.
        track->instance.update(step);
    }
}

TFace::TFace(CEvent* pawnHub, const CStringHash& name, const CFaceSetting& setting)
    : TPawnComponent(pawnHub, name) {
    auto* face = XelEngine::createComponent<CFaceComponent>(true, pawnHub, name, setting);
    face->BindEvents();
    SetComponent(face);
    BindShadowOutlineEvents();
    BindTransformSetters();
    RegisterBindChildTarget(this);
}

TFace* CreateFacePart(TPawn* pawn, const CStringHash& name, const CFaceSetting& setting) {
    return AttachPart<TFace>(pawn, name, setting);
}
