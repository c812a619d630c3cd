/*
 * Plays the system voice, sound effect and music, one of each kind at a time. A playing sound is a
 * component found again by its kind's unique name, so starting one first removes the holder of
 * that name and then creates the next. SetVoiceList, directly or through Init, must succeed first,
 * since the play and stop calls do nothing until _ready is set. Music has a further layer: the
 * situation selects a chosen list entry or, failing that, a remembered default.
 */
#include "Common/SystemSound.h"

#include "Common/GameServices.h"
#include "Platform/Rand.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstring>
#include <string>

namespace {

// The last value says whether replace also stops the track; PlayVoice does not use replace and
// calls removeCurrent itself.
constexpr CSystemSound::Kind kVoice{4, "syssound_voice_tags", "sys_voice_", false};
constexpr CSystemSound::Kind kSe{5, "syssound_se_tags", "sys_se_", true};
constexpr CSystemSound::Kind kBgm{2, "syssound_bgm_tags", "bgm_", true};
constexpr std::int32_t kBgmTrack = 2;
// 4 leading bytes and 69 counts of 4 bytes make 280 bytes, the least SetVoiceList accepts.
constexpr std::uint32_t kHeaderBytes = 4 + 3 * 23 * 4;
constexpr std::uint32_t kNameBytes = 32;
// Indexed by situation, 0 to 2; each variable holds an index into kBgmList, or -1 for no choice.
constexpr const char* kChoiceVariables[3] = {"FieldBGM", "EnemyBattleBGM", "BossBattleBGM"};

CSystemSound* g_systemSound = nullptr;

// A choice is stored as an index into this list, so moving or inserting a name changes what a
// stored choice plays.
const std::array<const char*, CSystemSound::kBgmCount> kBgmList = {
    "bgm_00",    "bgm_01",         "bgm_02",  "bgm_03",         "bgm_04",
    "bgm_05",    "bgm_06",         "bgm_07",  "bgm_08",         "bgm_09",
    "bgm_10",    "bgm_11",         "bgm_12",  "bgm_200",        "bgm_201",
    "bgm_202",   "bgm_203",        "bgm_204", "bgm_tieup_nqvo", "bgm_tieup_nqvo_inst",
    "bgm_theme", "bgm_theme_inst", "bgm_100", "bgm_101",        "bgm_102",
    "bgm_103",   "bgm_104",        "bgm_105", "bgm_106",        "bgm_107",
    "bgm_108",   "bgm_109",        "bgm_110", "bgm_111",        "bgm_112",
    "bgm_113",   "bgm_114",        "bgm_115", "bgm_116",        "bgm_117",
    "bgm_118",   "bgm_119",        "bgm_120", "bgm_121",        "bgm_122",
    "bgm_123",   "bgm_124",        "bgm_125", "bgm_126",        "bgm_127",
    "bgm_128",   "bgm_129",
};

// Computed once, at start-up.
const std::array<std::uint32_t, CSystemSound::kBgmCount> kBgmHashes = [] {
    std::array<std::uint32_t, CSystemSound::kBgmCount> hashes{};
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        hashes[i] = Xellib::hashName(kBgmList[i]);
    }
    return hashes;
}();

bool listIndexValid(std::int32_t index) {
    return index >= 0 && index < CSystemSound::kBgmCount;
}

XelEngine::ComponentManager* manager() {
    return XelEngine::getComponentManager();
}

} // namespace

const std::array<const char*, CSystemSound::kBgmCount>& BgmList() {
    return kBgmList;
}

CSystemSound::CSystemSound() {
    _voiceRoot = XelEngine::createComponent<XelEngine::Component::ComponentBase>(false);
    _voiceRoot->setUserName("sys_voice_root");
}

CSystemSound::~CSystemSound() {
    // The component can only be deleted through the manager, so nothing is done once that is gone.
    if (_voiceRoot != nullptr && manager() != nullptr) {
        manager()->deleteComponent(_voiceRoot);
    }
    // Another player may have been published since; only this object's own pointer is cleared.
    if (g_systemSound == this) {
        g_systemSound = nullptr;
    }
}

CSystemSound* CSystemSound::GetGlobal() {
    return g_systemSound;
}

void CSystemSound::SetGlobal(CSystemSound* player) {
    g_systemSound = player;
}

void LoadSystemVoiceList(CFileCatalog* catalog) {
    if (catalog != nullptr) {
        CFileRequest(CHashWrap("sysvoice_list"), catalog).Issue();
    }
}

void CSystemSound::Init(CFileCatalog* catalog, CGameCom* game) {
    if (catalog == nullptr) {
        return;
    }
    CFileCatalog::Entry* entry = catalog->Find(CHashWrap("sysvoice_list"));
    // Until the pack requested by LoadSystemVoiceList is in the catalogue, this returns without
    // touching _game or _ready.
    if (entry == nullptr) {
        return;
    }
    const auto& binaries = entry->GetDataPack().GetBinaries();
    SetVoiceList(hashTableAt(binaries, CHashWrap("header")), hashTableAt(binaries, CHashWrap("info")), game);
}

bool CSystemSound::SetVoiceList(DataPack::Span header, DataPack::Span info, CGameCom* game) {
    // Set before the checks, so the music choices can still be read and stored when the voice
    // tables are refused.
    _game = game;
    // The tables are read from data: a header too short for them leaves the player silent.
    if (header.address == nullptr || header.size < kHeaderBytes || info.address == nullptr || info.size < 4) {
        _ready = false;
        return false;
    }
    _header = header;
    _info = info;
    _ready = true;
    return true;
}

std::int32_t CSystemSound::voiceCount(std::int32_t group, std::int32_t kind) const {
    // Counts follow the 4 leading bytes group by group, kVoiceKinds to a group; memcpy makes no
    // demand on the data's alignment.
    std::int32_t value;
    std::memcpy(&value, _header.address + 4 + (group * kVoiceKinds + kind) * 4, 4);
    return value;
}

bool CSystemSound::removeCurrent(const Kind& kind, bool stopTrack) {
    XelEngine::ComponentManager* m = manager();
    XelEngine::Component::ComponentBase* current =
        m != nullptr ? m->findUniqueName(kind.uniqueName) : nullptr;
    // Nothing playing counts as removed, so false only means that the manager refused the
    // deletion.
    if (current == nullptr) {
        return true;
    }
    if (stopTrack) {
        SoundManager::StopTrack(kind.track);
    }
    if (!m->deleteComponent(current)) {
        return false;
    }
    // The draw side may still read the component this frame, so the manager frees it at its deletion
    // point; its sound and its unique name go now, so the next sound starts and takes the name at once.
    if (auto* play = dynamic_cast<XelEngine::Component::AudioPlay*>(current)) {
        play->stopSound();
    }
    current->setUniqueName("", false);
    return true;
}

void CSystemSound::create(const Kind& kind, const char* cue) {
    XelEngine::Component::ComponentBase* play = SoundManager::CreateAudioPlay(cue, kind.track, nullptr);
    if (play == nullptr) {
        return;
    }
    // The unique name lets removeCurrent find the sound later; the user name records which cue it
    // is, for IsSystemBgmPlaying to compare.
    play->setUniqueName(kind.uniqueName, true);
    play->setUserName(std::string(kind.userPrefix) + cue);
}

bool CSystemSound::replace(const Kind& kind, const char* name) {
    // If the old sound cannot be removed, the new one is not created, so the two do not compete
    // for one unique name.
    if (!removeCurrent(kind, kind.stopsTrack)) {
        return false;
    }
    create(kind, name != nullptr ? name : "");
    return true;
}

void CSystemSound::PlayVoice(std::int32_t group, std::int32_t kind, bool stopCurrent, std::int32_t variant) {
    // The casts turn negative values into huge ones, so one comparison rejects both ends.
    if (!_ready || static_cast<std::uint32_t>(group) >= kVoiceGroups ||
        static_cast<std::uint32_t>(kind) >= kVoiceKinds) {
        return;
    }
    const std::int32_t n = voiceCount(group, kind);
    // Also keeps the modulo below from dividing by zero.
    if (n <= 0) {
        return;
    }
    // The info table lists names slot after slot, so a slot's first name has the sum of all
    // earlier counts as its index. With counts 2, 3 and 4 the third slot starts at 5; its variant
    // 1 is index 6, at offset 4 + 6 * 32 = 196.
    std::int64_t first = 0;
    for (std::int32_t g = 0; g < kVoiceGroups; ++g) {
        for (std::int32_t k = 0; k < kVoiceKinds; ++k) {
            if (g == group && k == kind) {
                // The break leaves only the inner loop; this ends the outer one too.
                g = kVoiceGroups;
                break;
            }
            first += voiceCount(g, k);
        }
    }
    XelEngine::ComponentManager* m = manager();
    if (m != nullptr && m->findUniqueName(kVoice.uniqueName) != nullptr) {
        // Without stopCurrent a voice still present wins and the new one is dropped.
        if (!stopCurrent || !removeCurrent(kVoice, false)) {
            return;
        }
    }
    // A negative variant picks at random from 0 to n - 1; one of n or more falls back to 0.
    std::int32_t v = 0;
    if (variant < 0) {
        v = Crt::rand() % n;
    } else if (variant < n) {
        v = variant;
    }
    // Counts come from data: a name outside the list plays nothing.
    const std::int64_t index = first + v;
    const std::uint64_t offset = 4 + static_cast<std::uint64_t>(index) * kNameBytes;
    // The whole 32-byte name must fit: index 6 needs a table of at least 228 bytes.
    if (index < 0 || offset + kNameBytes > _info.size) {
        return;
    }
    // The extra zero byte ends a name that fills all 32 bytes.
    char cue[kNameBytes + 1] = {};
    std::memcpy(cue, _info.address + offset, kNameBytes);
    if (cue[0] == '\0') {
        return;
    }
    create(kVoice, cue);
}

void CSystemSound::PlaySe(const char* name) {
    if (_ready) {
        replace(kSe, name);
    }
}

void CSystemSound::StopSe() {
    if (_ready) {
        removeCurrent(kSe, true);
    }
}

void CSystemSound::PlayBgm(const char* name) {
    // The name is remembered only when the replacement went through; a refused deletion leaves the
    // old one in place.
    if (_ready && replace(kBgm, name)) {
        _currentBgm = name;
    }
}

void CSystemSound::PlayTemporaryBgm(const char* name) {
    if (_ready && replace(kBgm, name)) {
        // Kept apart from _currentBgm so that ResumeSituationBgm can tell whether the temporary
        // music is still on.
        _temporaryBgm = name;
    }
}

void CSystemSound::StopBgm() {
    if (_ready) {
        removeCurrent(kBgm, true);
    }
}

CSystemSound::Name& CSystemSound::situationDefault(std::int32_t situation) {
    if (situation < 0 || situation > 2) {
        // Outside 0 to 2 this is _currentBgm itself, so writing through the reference changes the
        // current name.
        return _currentBgm;
    }
    return _situationDefaults[static_cast<std::size_t>(situation)];
}

const char* CSystemSound::GetSituationDefault(std::int32_t situation) const {
    if (situation < 0 || situation > 2) {
        return _currentBgm.c_str();
    }
    return _situationDefaults[static_cast<std::size_t>(situation)].c_str();
}

void CSystemSound::PlaySituationBgm(const char* name, std::int32_t situation) {
    const std::int32_t chosen = GetChosenBgm(situation);
    _situation = situation;
    // A valid choice beats name, which is then not stored as the default either.
    if (chosen == -1) {
        situationDefault(situation) = name;
        PlayBgm(name);
        return;
    }
    const char* entry = kBgmList[static_cast<std::size_t>(chosen)];
    // A chosen entry that is already on runs on instead of starting again.
    if (!IsSystemBgmPlaying(entry)) {
        PlayBgm(entry);
    }
}

void CSystemSound::ResumeSituationBgm() {
    // If other music has taken over since, there is nothing to resume.
    if (!IsSystemBgmPlaying(_temporaryBgm.c_str())) {
        return;
    }
    const std::int32_t chosen = GetChosenBgm(_situation);
    if (chosen == -1) {
        // Copied because situationDefault may return _currentBgm, which PlayBgm assigns while
        // still using the pointer it was given.
        const Name name = situationDefault(_situation);
        PlayBgm(name.c_str());
        return;
    }
    const char* entry = kBgmList[static_cast<std::size_t>(chosen)];
    if (!IsSystemBgmPlaying(entry)) {
        PlayBgm(entry);
    }
}

void CSystemSound::ResetChosenBgm() {
    if (_game != nullptr) {
        for (const char* variable : kChoiceVariables) {
            GameService::SetVar(*_game, variable, -1);
        }
    }
    // With the choices cleared, the default is started anew, even if it was already playing.
    const Name name = situationDefault(_situation);
    PlayBgm(name.c_str());
}

void CSystemSound::SetChosenBgm(std::int32_t situation, std::int32_t index) {
    // Read before the write, so setting the same index again does not restart the music.
    const std::int32_t old = GetChosenBgm(situation);
    if (situation >= 0 && situation <= 2 && _game != nullptr) {
        GameService::SetVar(*_game, kChoiceVariables[situation], index);
    }
    // Only a list entry can be played; -1 or an index outside the list leaves the music alone.
    if (index != old && situation == _situation && listIndexValid(index)) {
        PlayBgm(kBgmList[static_cast<std::size_t>(index)]);
    }
}

std::int32_t CSystemSound::GetChosenBgm(std::int32_t situation) const {
    // The range test comes first because it guards the index into kChoiceVariables.
    if (situation < 0 || situation > 2 || !GameService::HasVariable(_game, kChoiceVariables[situation])) {
        return -1;
    }
    const std::int32_t value = GameService::GetVar(*_game, kChoiceVariables[situation]);
    // Save data may hold anything: what is not a list index counts as no choice.
    return listIndexValid(value) ? value : -1;
}

void PlayStageBgm(const char* defaultName, std::int32_t situation, const char* requestedName) {
    CSystemSound* sound = CSystemSound::GetGlobal();
    if (sound == nullptr) {
        return;
    }
    // A chosen entry wins over both names inside PlaySituationBgm; without one, a listed requested
    // name plays, otherwise the default.
    const std::int32_t chosen = sound->GetChosenBgm(situation);
    const char* name = defaultName;
    if (IsListedBgm(requestedName)) {
        if (IsSystemBgmPlaying(requestedName)) {
            // The situation and its default stay as they were in this case.
            return;
        }
        name = requestedName;
    } else if (chosen == -1) {
        // Reached only when the default is about to play.
        SoundManager::StopTrack(kBgmTrack);
    }
    // Without a choice this stores name, perhaps the requested one, as the situation's default, so
    // the assignment of defaultName has to come after it.
    sound->PlaySituationBgm(name, situation);
    if (situation != -1) {
        // The stage's default is kept even when the requested music played.
        sound->_situation = situation;
        sound->situationDefault(situation) = defaultName;
    }
}

bool IsSystemBgmPlaying(const char* name) {
    XelEngine::ComponentManager* m = manager();
    XelEngine::Component::ComponentBase* bgm = m != nullptr ? m->findUniqueName(kBgm.uniqueName) : nullptr;
    if (bgm == nullptr) {
        return false;
    }
    // Built the same way as in create, prefix included even when the name already starts with it:
    // "bgm_00" is compared as "bgm_bgm_00".
    const std::string expected = std::string(kBgm.userPrefix) + (name != nullptr ? name : "");
    return expected == bgm->getUserName();
}

bool IsListedBgm(const char* name) {
    // Only hashes are compared, so CHashWrap and Xellib::hashName must give the same value for the
    // same text.
    const std::uint32_t hash = CHashWrap(name).GetHash();
    for (std::uint32_t listed : kBgmHashes) {
        if (listed == hash) {
            return true;
        }
    }
    return false;
}
