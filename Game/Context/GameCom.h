#pragma once

#include "Game/Context/NameListXmlReader.h"
#include "Game/Context/PlayerSlot.h"
#include "Game/Context/PracticeSettings.h"
#include "Game/Context/ScriptVariable.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFileCatalog;
class CPawnScript;
class IEvent;
class TPawn;

// The game context: the save image (one save slot of three player records and the two play regions,
// then the system regions and the checksum word), the variable store bound into it and into two
// run-time regions, and the run-time state that outlives single scenes.
// Threads: Update thread; the save data manager's worker sees only copies of the image.
// The menu bindings of the unified pad.
void ApplyFixedKeyBindings();

class CGameCom {
public:
    static constexpr std::uint32_t kSaveImageSize = 0x80000;
    static constexpr std::uint32_t kRecordSize = 0x400;
    static constexpr std::uint32_t kRecordWords = kRecordSize / 4;
    static constexpr std::uint32_t kSlotSize = 0x4C00;
    static constexpr std::uint32_t kPlayVarOffset = 0x0C00;
    static constexpr std::uint32_t kPlayFlagOffset = 0x2C00;
    static constexpr std::uint32_t kSysVarOffset = 0x4C00;
    static constexpr std::uint32_t kSysFlagOffset = 0x6C00;
    static constexpr std::uint32_t kChecksumOffset = 0x8C00;
    static constexpr std::uint32_t kSavedRegionSize = 0x2000;
    static constexpr std::uint32_t kRunRegionSize = 0x800;
    static constexpr int kCharacterCount = 3;

    CGameCom();
    CGameCom(const CGameCom&) = delete;
    CGameCom& operator=(const CGameCom&) = delete;

    // A new game: zero image, initial records and player slots, every declared default written again.
    void ResetSaveData();
    // Binds the six region blobs of the catalogue's "script_variable" pack; a missing pack or blob throws
    // "invalid unordered_map<K, T> key" (or the pack's "Null pointer access. I am unavailable.").
    void BindRegions();
    // "tmp_var" from its defaults again, and no queued cutscenes.
    void BindTmpVariables();

    // Typed accessors by variable name, hashed at each call; an undeclared name throws
    // "invalid unordered_map<K, T> key".
    std::uint8_t GetFlag(const char* name) const;
    std::uint16_t GetVar16(const char* name) const;
    std::int32_t GetVar(const char* name) const;
    float GetVarFloat(const char* name) const;
    void SetFlag(const char* name, std::uint32_t value);
    void SetVar16(const char* name, std::uint32_t value);
    void SetVar(const char* name, std::int32_t value);
    void SetVarFloat(const char* name, float value);
    // Whether the data declared the name (false before the regions are bound).
    bool HasVariable(const char* name) const { return _variables.Contains(CHashWrap(name)); }
    // The declared type code of a variable (ScriptVariable::TypeOf).
    std::uint8_t GetVariableType(const char* name) const { return _variables.TypeOf(name); }
    ScriptVariable& GetVariables() { return _variables; }

    // The record of a character (clamped to 0..2) of a save slot; only slot 0 exists, any other throws
    // "invalid array<T, N> subscript".
    std::int32_t* GetPlayerRecord(std::int32_t slot, std::int32_t character);
    const std::int32_t* GetPlayerRecord(std::int32_t slot, std::int32_t character) const;

    std::uint32_t ComputeSaveChecksum() const { return ComputeSaveChecksum(_image.data()); }
    // Over the three player records (bytes, signed) and "play_var" (32-bit words), modulo 0x800.
    static std::uint32_t ComputeSaveChecksum(const std::uint8_t* image);
    // The checksum into the image, then "WriteSaveData" on the application hub.
    void RequestWriteSave();

    std::uint8_t* GetSaveImage() { return _image.data(); }
    const std::uint8_t* GetSaveImage() const { return _image.data(); }
    std::int32_t GetSaveSlot() const { return _saveSlot; }

    void SetCatalog(CFileCatalog* catalog) { _catalog = catalog; }
    CFileCatalog* GetCatalog() const { return _catalog; }

    // Each player slot with a character takes costume and weapons from her record again.
    void RefreshPlayerSlots();

    // Null allowed: gives hash 0 and an empty text.
    void SetFlowScriptName(const char* text);
    const CStringHash& GetFlowScriptName() const { return _flowScriptName; }

    // The process-wide game context; null until the boot loader creates one.
    static CGameCom* GetGlobal();
    static void SetGlobal(CGameCom* context);

    // Text language index from the text language code kept by the program entry: 0 Japanese,
    // 1 English, 2 Traditional Chinese, 3 Simplified Chinese, 4 Korean; stored in the global context,
    // whose stored index answers any other code. Any thread.
    static std::int32_t GetTextLanguageIndex();
    // 0 Japanese, 1 English, 2 Chinese, 3 Korean; any other code gives the stored index.
    std::int32_t GetVoiceLanguageIndex();
    // The index into the context, the program's language code, the save and the settings store.
    void SetTextLanguage(std::int32_t index);
    void SetVoiceLanguage(std::int32_t index);
    // The saved languages, else the settings file's, else the system's; then writes the settings file.
    void ApplyLanguageSettings();

    // Pad button code (0..24) of "KeyBtnConfig%02d"; low 8 bits of "KeyBoardConfig%02d".
    std::int32_t GetKeyBtnConfig(std::int32_t action) const;
    std::int32_t GetKeyBoardConfig(std::int32_t action) const;
    void SetKeyBtnConfig(std::int32_t action, std::int32_t button);
    void SetKeyBoardConfig(std::int32_t action, std::int32_t key);
    // The key-config entry mouse input 0..3 acts as.
    std::int32_t GetKeyMouseConfig(std::int32_t input) const;
    void SetKeyMouseConfig(std::int32_t entry, std::int32_t input);
    // The play bindings of the unified pad from the saved key configuration.
    void ApplyKeyConfig();
    // The default bindings; with a context its key variables get the defaults too.
    static void SetDefaultKeyConfig(CGameCom* game);
    // Pad mask of the lock-on button: R1 (256) or L1 (512).
    std::int32_t GetLockonKeyMode() const { return GetFlag("LockonKeyR1") != 0 ? 256 : 512; }

    // Pushes the option variables into the systems that use them, then "FixOptionSetting".
    void ApplyOptionSettings();
    // "CameraRollSpeedLevel" in 1..5; "BrightnesslLevel" in 1..10.
    std::int32_t GetCameraRollSpeedLevel() const;
    std::int32_t GetBrightnessLevel() const;
    // "ResultChapterRank%02d_%d" is not zero.
    bool HasChapterRank(std::int32_t chapter, std::int32_t difficulty) const;
    // Chapter 24 ranked on any difficulty 1 to 4.
    bool IsFinalChapterCleared() const;
    // Play time: "TotalPlayTime" + 1 while below "RecordPlayTimeMax".
    void AddPlayTime();
    // The combo-timing bar: "ComboFrameTotal" (at least 100) and the two windows, then
    // "EnableComboTiming" set and "ComboCursor" back to 0.
    void StartComboTimingUi(float total, float start0, float end0, float start1, float end1);

    // Story position and stage selection. The selected id is the chapter in modes 1 and 5 and the
    // survival and mission list entry in modes 2 and 3; other modes have none.
    static constexpr std::int32_t kChapterCount = 25;
    static constexpr std::int32_t kMissionCount = 20;
    void SetSelectingStageId(std::int32_t id);
    // The saved id limited to the chapters (0..24) or the missions (0..19).
    std::int32_t GetSelectingStageId() const;
    std::int32_t GetSelectingChapterId() const;
    void ResetStoryProgress();
    bool IsStoryPointChanged(std::int32_t chapter) const;
    void StoreFlowStep();
    // Clamped to 0..4; practice always plays difficulty 1.
    void SetStoryDifficulty(std::int32_t difficulty);
    // Continue: the saved chapter selected again, the saved story difficulty made the context's, and
    // that chapter's script at it.
    void ApplyChapterSelection();
    // Flow script names; a difficulty outside 1..4 means the context's.
    void SetChapterScript(std::int32_t chapter, std::int32_t difficulty);
    void SetMissionScript(std::int32_t mission, std::int32_t difficulty);
    void SetSurvivalScript(std::int32_t number);

    // Best score, shortest non-zero time and best rank.
    void SetChapterResult(std::int32_t chapter, std::int32_t difficulty, std::int32_t score,
                          std::int32_t time, std::int32_t rank);
    void SetMissionResult(std::int32_t mission, std::int32_t difficulty, std::int32_t score,
                          std::int32_t time, std::int32_t rank);
    std::int32_t CountOpenChapters() const;
    std::int32_t CountOpenMissions() const;

    // Counters saturating at kCounterCap. An index or kind outside its table does nothing (logged).
    static constexpr std::int32_t kCounterCap = 99999;
    static constexpr std::int32_t kStatCount = 38;
    static constexpr std::int32_t kRecordKindCount = kStatCount - 18;
    static constexpr std::int32_t kCoolKindCount = 5;
    void AddStatCount(std::int32_t index);
    void AddRecord(std::int32_t kind);
    // 0 for a kind outside the table (logged).
    std::int32_t GetRecord(std::int32_t kind) const;
    void AddCoolCount(std::int32_t kind);
    void AddTotalKillEnemy(std::int32_t count);
    void UpdateKillStreak(std::int32_t count);
    void SetComboNum(std::int32_t count);
    std::int32_t GetComboNum() const { return GetVar("ComboNum"); }
    void SetBeatNum(std::int32_t count) { SetVar("BeatNum", count); }
    std::int32_t GetBeatNum() const { return GetVar("BeatNum"); }
    void AddRenzetuNum();

    // HUD variables.
    void StartComboTimingUi(float start0, float end0, float start1, float end1);
    void DisableComboTiming() { SetFlag("EnableComboTiming", 0); }
    void SetSuccessComboTiming(std::uint32_t value) { SetFlag("SuccessComboTimming", value); }
    void SetBossGauge(std::int32_t bossId, float hpRate, std::int32_t gauge, float currentHp, float maxHp);
    void HideBossGauge(std::int32_t gauge);
    void SetLockonCursor(std::uint32_t value) { SetFlag("IsLockonCursor", value); }
    void SetLockCursorPos(float x, float y, float z);
    void SetDispCoolFinish(std::uint32_t value) { SetFlag("IsDispCoolFinish", value); }
    void SetCoolFinishUiPos(float x, float y, float z);
    void SetDestinationUi(std::uint32_t value) { SetFlag("IsDestinationUi", value); }
    void SetDestinationPos(float x, float y, float z);

    // Items: bits 0..30 of "ItemNum%02d" the count, bit 31 once ever held.
    std::int32_t GetItemNum(std::int32_t item) const;
    bool IsItemObtained(std::int32_t item) const;
    std::int32_t GetItemNumMax(std::int32_t item) const;
    // Clamped to 0..the maximum; false (nothing written) when the count stays.
    bool SetItemNum(std::int32_t item, std::int32_t count);

    // Requests of a running stage.
    void NotifyMissionSuccess();
    void ResumeSurvivalWave();
    bool IsTutorialOpen(std::int32_t number) const;
    void OpenTutorial(std::int32_t number);
    // A name already queued changes nothing and sends nothing.
    void RequestRealTimeDemo(const char* name, std::uint32_t loopFade, std::uint32_t stopFlow);
    std::vector<std::string> GetRequestedDemos() const { return queuedCutscenes; }
    void PushPlayerHpRate(TPawn& pawn);

    // Name lists and player characters. The texts at a position of "XmlName", "AIDataName" and
    // "FieldName"; null (logged) outside the list.
    const char* GetXmlNameAt(std::int32_t index) const;
    const char* GetAIDataNameAt(std::int32_t index) const;
    const char* GetFieldNameAt(std::int32_t index) const;
    // The position of a character's pawn script name in "XmlName"; -1 when absent.
    std::int32_t FindCharacterIndex(const char* name) const { return nameLists.FindIndex(name); }
    // The AI data file of a character by pawn script name; null when the name is not listed.
    const char* GetAIDataName(const char* name) const;
    // -1 empties the slot (named "none", equipment kept); a character takes her name and her recorded
    // costume and weapons.
    void SetPlayerCharacter(CPlayerSlot& slot, std::int32_t index);
    // The characters the flow index prescribes for the current flow script (codes 0 keep a slot).
    void ApplyFlowPlayerCharacters();
    // Selects the slot's equipment in the script, loads it under the character's name with its files,
    // then requests the character's AI data file when she has one.
    void LoadPlayerAIData(const CPlayerSlot& slot, CPawnScript& script, CFileCatalog* catalog);

    // Unlocks. Action unlock 0..7 (others do nothing).
    void ApplyActionUnlock(std::int32_t kind);
    // The third heroine is playable.
    void RefreshCharacter02Open() { SetFlag("OpenCharacter02", 1); }
    // The first costume change after its unlock, once.
    void ApplyAutoCostumeChange();
    // "KillAllRedBlack" once every "KillRedBlack" flag is set.
    void UpdateKillAllRedBlack();
    // A goddess area reached for the first time is saved; all of them unlock "MeetAllGoddess".
    void VisitGoddessArea(const char* flag);

    // The story start kind (also read as the story entry kind): 0 new game, 1 continue, 2 started from
    // the chapter select, the survival list or the mission list.
    std::int32_t& StoryStartKind() { return stageHandOver[0]; }
    std::int32_t StoryStartKind() const { return stageHandOver[0]; }
    // The result return choice: 0 next, 1 change characters, 2 and 3 back to the menu, 4 retry.
    std::int32_t& ResultReturnChoice() { return stageHandOver[1]; }
    std::int32_t ResultReturnChoice() const { return stageHandOver[1]; }
    std::uint8_t& ExitRequest() { return exitFlag; }

    std::uint8_t saveReady = 0;
    // The application hub: every event the context sends goes to its hub.
    IEvent* eventObject = nullptr;
    IEvent* bootHub = nullptr;
    std::int32_t currentArea = 0;
    std::int32_t continueFlowStep = 1;
    std::int32_t continueEvent = 0;
    std::int32_t continueArea = 0;
    std::int32_t currentChapter = 0;
    std::uint8_t continueFlag = 0;
    std::uint8_t storyMusicFlag = 0;
    std::uint8_t behaviorAllowed = 1;
    // 0 none, 1 requested, 2 shown.
    std::int32_t chapterNameState = 0;
    TPawn* playerPawn = nullptr;
    // 1 story, 2 mission, 3 survival, 4 practice, 5 story chapter from the chapter select.
    std::int32_t gameMode = 1;
    std::int32_t difficulty = 1;
    // The two values handed between the menus, the stage and the result (use the accessors below).
    std::int32_t stageHandOver[2] = {-1, -1};
    CPlayerSlot player1;
    CPlayerSlot player2;
    std::vector<std::string> queuedCutscenes;
    CPracticeSettings practice;
    CNameListXmlReader nameLists;
    // Pawn name and health rate carried to the next area.
    std::vector<std::pair<std::string, float>> carriedHealth;
    std::uint8_t playerDamaged = 0;
    std::uint8_t cutscenePending = 0;
    std::int32_t survivalStartWave = 0;
    // The exit request: the exit watch closes the game window while it is set.
    std::uint8_t exitFlag = 0;
    std::uint8_t continued = 0;
    std::int32_t textLanguageIndex = 1;
    std::int32_t voiceLanguageIndex = 1;
    std::int32_t survivalBossCount = 0;
    std::uint8_t bossGaugeMode = 0;
    // The game's pad vibration switch; the camera options' inversion, speed index and slow zoom.
    std::uint8_t vibration = 1;
    std::uint8_t cameraReverseLR = 0;
    std::uint8_t cameraReverseUpDown = 0;
    std::int32_t cameraSpeedIndex = 0;
    std::uint8_t cameraSlowZoom = 0;

private:
    void initRecords();
    void fillSlotFromRecord(CPlayerSlot& slot);
    std::uint8_t* slotBase();
    void* slotOf(const char* name, std::uint32_t width) const;

    alignas(16) std::array<std::uint8_t, kSaveImageSize> _image{};
    std::int32_t _saveSlot = 0;
    CFileCatalog* _catalog = nullptr;
    ScriptVariable _variables;
    alignas(16) std::array<std::uint8_t, kRunRegionSize> _tmpVar{};
    alignas(16) std::array<std::uint8_t, kRunRegionSize> _adjustVar{};
    CStringHash _flowScriptName;
};
