#pragma once
// The player of the sounds that belong to no object in the world: system voices picked from the voice
// list, system sound effects and the background music with its situations (field, enemy battle, boss
// battle) and the player's chosen music per situation. One sound of each kind lives at a time, as an
// engine sound component found by a fixed unique name.
//
// Threads: Update thread only.

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/FixedString.h"

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;

namespace XelEngine::Component {
class ComponentBase;
}

void PlayStageBgm(const char* defaultName, std::int32_t situation, const char* requestedName);

class CSystemSound {
public:
    static constexpr int kBgmCount = 52;
    static constexpr int kVoiceGroups = 3;
    static constexpr int kVoiceKinds = 23;
    // A sound kind: its track, unique name and user-name prefix.
    struct Kind {
        std::int32_t track;
        const char* uniqueName;
        const char* userPrefix;
        bool stopsTrack;
    };

    CSystemSound();
    ~CSystemSound();
    CSystemSound(const CSystemSound&) = delete;
    CSystemSound& operator=(const CSystemSound&) = delete;

    // The one player, set by the boot loader while it lives; null otherwise.
    static CSystemSound* GetGlobal();
    static void SetGlobal(CSystemSound* player);

    // Takes the voice list out of the catalogue's "sysvoice_list" pack; nothing without a catalogue.
    void Init(CFileCatalog* catalog, CGameCom* game);
    // The voice list's two files; refused (not ready) when the header is too short for its tables.
    bool SetVoiceList(DataPack::Span header, DataPack::Span info, CGameCom* game);
    bool IsReady() const { return _ready; }

    void PlayVoice(std::int32_t group, std::int32_t kind, bool stopCurrent, std::int32_t variant);
    void PlaySe(const char* name);
    void StopSe();
    void PlayBgm(const char* name);
    void PlayTemporaryBgm(const char* name);
    void StopBgm();
    void PlaySituationBgm(const char* name, std::int32_t situation);
    void ResumeSituationBgm();
    void ResetChosenBgm();
    void SetChosenBgm(std::int32_t situation, std::int32_t index);
    // -1 for no choice, for a situation outside 0..2 and for a stored value outside the list.
    std::int32_t GetChosenBgm(std::int32_t situation) const;

    std::int32_t GetCurrentSituation() const { return _situation; }
    const char* GetCurrentBgmName() const { return _currentBgm.c_str(); }
    const char* GetTemporaryBgmName() const { return _temporaryBgm.c_str(); }
    // The default of a situation; -1 (or any other outside 0..2) reads the current BGM name.
    const char* GetSituationDefault(std::int32_t situation) const;
    XelEngine::Component::ComponentBase* GetVoiceRoot() const { return _voiceRoot; }

private:
    friend void PlayStageBgm(const char* defaultName, std::int32_t situation, const char* requestedName);
    using Name = tsd::fixed_string<32>;

    bool replace(const Kind& kind, const char* name);
    bool removeCurrent(const Kind& kind, bool stopTrack);
    void create(const Kind& kind, const char* cue);
    Name& situationDefault(std::int32_t situation);
    std::int32_t voiceCount(std::int32_t group, std::int32_t kind) const;

    DataPack::Span _header;
    DataPack::Span _info;
    bool _ready = false;
    XelEngine::Component::ComponentBase* _voiceRoot = nullptr;
    CGameCom* _game = nullptr;
    Name _currentBgm;
    std::array<Name, 3> _situationDefaults;
    Name _temporaryBgm;
    std::int32_t _situation = -1;
};

// The list of the music menu: index = the value stored as a chosen BGM.
const std::array<const char*, CSystemSound::kBgmCount>& BgmList();

// Requests "sysvoice_list" through the catalogue; nothing without one.
void LoadSystemVoiceList(CFileCatalog* catalog);
// The stage flow's entry: plays the requested BGM or the situation's default by the choice rules.
void PlayStageBgm(const char* defaultName, std::int32_t situation, const char* requestedName);
// The BGM component plays exactly "bgm_" + name.
bool IsSystemBgmPlaying(const char* name);
// The name's hash is one of the 52 listed (null hashes to 0).
bool IsListedBgm(const char* name);
