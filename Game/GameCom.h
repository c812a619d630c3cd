#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <set>
#include <utility>

class IEvent;
class ScriptVariable;

// The game context. Least form: the fields the framework reads and the flow-script name; the save
// image, variable store and accessors belong to the full game flow.
class CGameCom {
public:
    CGameCom();

    // Null allowed: gives hash 0 and an empty text.
    void SetFlowScriptName(const char* text);
    const CStringHash& GetFlowScriptName() const { return _flowScriptName; }

    // The process-wide game context; null until the boot loader creates one.
    static CGameCom* GetGlobal();
    static void SetGlobal(CGameCom* context);

    // Text language index from the text language code kept by the program entry: 0 Japanese,
    // 1 English, 2 Traditional Chinese, 3 Simplified Chinese, 4 Korean. Any thread.
    static std::int32_t GetTextLanguageIndex();
    // Pad button code (0..24) of "KeyBtnConfig%02d"; low 8 bits of "KeyBoardConfig%02d". 0 without a
    // variable store. Update thread.
    std::int32_t GetKeyBtnConfig(std::int32_t action) const;
    std::int32_t GetKeyBoardConfig(std::int32_t action) const;

    // Writes a declared 32-bit int variable; nothing without a variable store.
    void SetVar(const char* name, std::int32_t value);
    // Least form: counts the calls; pushing the options to the systems comes with the game flow.
    void ApplyOptionSettings() { ++optionApplications; }
    bool HasChapterRank(std::int32_t chapter, std::int32_t difficulty) const {
        return chapterRanks.count({chapter, difficulty}) != 0;
    }
    // Chapter 24 ranked on any difficulty 1 to 4.
    bool IsFinalChapterCleared() const;

    IEvent* eventObject = nullptr;
    std::int32_t currentChapter = 0;
    // Null while the game's variables do not exist.
    ScriptVariable* variables = nullptr;
    // Least form: the (chapter, difficulty) pairs that hold a result rank.
    std::set<std::pair<std::int32_t, std::int32_t>> chapterRanks;
    std::int32_t optionApplications = 0;

private:
    CStringHash _flowScriptName;
};
