#include "Game/Unlock/UnlockTable.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

namespace {

std::atomic<CUnlockManager*> g_unlockManager{nullptr};

constexpr std::uint32_t kEntryTag = 0;
constexpr std::uint32_t kConditionTag = 3;

// A second placeholder of the pattern receives 0.
VariableName formatIndexedName(const char* pattern, std::int32_t index) {
    return FormatVariableName(pattern, index, 0);
}

std::int32_t attributeOr(const CXmlNode& element, std::uint32_t key, std::int32_t fallback) {
    std::uint32_t value = 0;
    return element.FindAttribute(key, value) ? static_cast<std::int32_t>(value) : fallback;
}

void logError(const std::string& text) {
    Xellib::DebugLog::getInstance().printError(tsd::string(text.c_str()));
}

// The flag each simple unlock kind sets, by kind; null for the kinds handled apart.
constexpr const char* kKindFlags[16] = {"OpenChapter%02d", "OpenMission%02d",           nullptr,
                                        "OpenMenu%02d",    "OpenChapterDifficulty%02d", "OpenBGM%02d",
                                        nullptr,           "OpenProfile%02d",           "OpenIllust%02d",
                                        "OpenAction%02d",  "OpenTutorial%02d",          "OpenCharacter%02d",
                                        nullptr,           "OpenPracticeEnemy%02d",     "OpenShopItem%02d",
                                        "OpenShopRing%02d"};

} // namespace

void CUnlockTableReader::Load() {
    Parse(CStringHash("Unlock"), CStringHash("Table"));
}

void CUnlockTableReader::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return false;
            }
            if (element.GetTag() == kEntryTag) {
                CUnlockEntry entry;
                entry.key = attributeOr(element, 0, -1);
                entry.kind = attributeOr(element, 1, -1);
                for (std::uint32_t i = 0; i < 3; ++i) {
                    entry.args[i] = attributeOr(element, 3 + i, 0);
                }
                _entries.push_back(std::move(entry));
            } else if (element.GetTag() == kConditionTag) {
                if (_entries.empty()) {
                    logError("unlock condition before any unlock entry dropped");
                    return true;
                }
                CUnlockCondition condition;
                condition.kind = attributeOr(element, 2, -1);
                for (std::uint32_t i = 0; i < 3; ++i) {
                    condition.args[i] = attributeOr(element, 3 + i, 0);
                }
                _entries.back().conditions.push_back(condition);
            }
            return true;
        },
        [](const CXmlNode&) {});
}

CUnlockManager::CUnlockManager(CGameCom& game) : _game(game) {
    g_unlockManager.store(this, std::memory_order_release);
}

CUnlockManager::~CUnlockManager() {
    CUnlockManager* self = this;
    g_unlockManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

CUnlockManager* CUnlockManager::GetGlobal() {
    return g_unlockManager.load(std::memory_order_acquire);
}

std::vector<CUnlockEntry> CUnlockManager::CollectUnlocks(std::int32_t key) {
    std::vector<CUnlockEntry> applied;
    for (const CUnlockEntry& entry : _table.GetEntries()) {
        if (entry.key != key) {
            continue;
        }
        try {
            if (isApplied(entry)) {
                continue;
            }
            bool allHold = true;
            for (const CUnlockCondition& condition : entry.conditions) {
                allHold = allHold && holds(condition);
            }
            if (!allHold) {
                continue;
            }
            apply(entry);
            applied.push_back(entry);
        } catch (const std::exception& error) {
            // A table naming a variable the data does not declare loses that entry, not the others.
            logError(std::string("unlock entry of kind ") + std::to_string(entry.kind) +
                     " skipped: " + error.what());
        }
    }
    return applied;
}

bool CUnlockManager::isApplied(const CUnlockEntry& entry) const {
    const std::int32_t a = entry.args[0];
    const std::int32_t b = entry.args[1];
    switch (entry.kind) {
    case 2:
        return IsQuestRankReached(_game, a, b);
    case 6:
        return _game.GetFlag(FormatVariableName("OpenWep%02d_%02d", a, b).text) != 0;
    case 11:
        // Only the three heroines have a flag to test.
        return a <= 2 && IsOpenFlagSet(_game, kKindFlags[11], a);
    case 12:
        return _game.GetFlag(FormatVariableName("OpenCostume%02d_%02d", b, a).text) != 0;
    default:
        if (entry.kind >= 0 && entry.kind < 16 && kKindFlags[entry.kind] != nullptr) {
            return IsOpenFlagSet(_game, kKindFlags[entry.kind], a);
        }
        return false;
    }
}

bool CUnlockManager::holds(const CUnlockCondition& condition) const {
    const std::int32_t a = condition.args[0];
    const std::int32_t b = condition.args[1];
    switch (condition.kind) {
    case 0:
        if (b >= 1 && b <= 4) {
            return _game.HasChapterRank(a, b);
        }
        for (std::int32_t difficulty = 1; difficulty <= 4; ++difficulty) {
            if (_game.HasChapterRank(a, difficulty)) {
                return true;
            }
        }
        return false;
    case 1:
        return _game.GetVar(FormatVariableName("ResultMissionRank%02d", a).text) != 0;
    case 2:
        return IsQuestRankReached(_game, a, b);
    case 3:
        return _game.difficulty == b && _game.GetVar("MissionSuccess") != 0 &&
               _game.GetSelectingStageId() == a;
    case 4: {
        const std::int32_t time = _game.GetVar(FormatVariableName("DLCUnlockClearTime%02d", a).text);
        return time != 0 && time <= b;
    }
    default:
        return true;
    }
}

void CUnlockManager::apply(const CUnlockEntry& entry) {
    const std::int32_t a = entry.args[0];
    const std::int32_t b = entry.args[1];
    switch (entry.kind) {
    case 2:
        RaiseQuestRank(_game, a, b);
        break;
    case 6:
        OpenWeapon(_game, a, b);
        break;
    case 9:
        OpenActionIfNew(_game, a);
        break;
    case 12:
        _game.SetFlag(FormatVariableName("OpenCostume%02d_%02d", b, a).text, 1);
        break;
    default:
        if (entry.kind >= 0 && entry.kind < 16 && kKindFlags[entry.kind] != nullptr) {
            SetOpenFlag(_game, kKindFlags[entry.kind], a);
        }
        break;
    }
}

bool IsOpenFlagSet(const CGameCom& game, const char* pattern, std::int32_t index) {
    return game.GetFlag(formatIndexedName(pattern, index).text) != 0;
}

bool SetOpenFlag(CGameCom& game, const char* pattern, std::int32_t index) {
    const VariableName name = formatIndexedName(pattern, index);
    if (game.GetFlag(name.text) == 1) {
        return false;
    }
    game.SetFlag(name.text, 1);
    return true;
}

void OpenWeapon(CGameCom& game, std::int32_t character, std::int32_t weapon) {
    game.SetFlag(FormatVariableName("OpenWep%02d_%02d", character, weapon).text, 1);
}

bool IsCostumeOpen(const CGameCom& game, std::int32_t costume, std::int32_t character) {
    return game.GetFlag(FormatVariableName("OpenCostume%02d_%02d", character, costume).text) != 0;
}

void RaiseQuestRank(CGameCom& game, std::int32_t quest, std::int32_t rank) {
    const VariableName name = FormatVariableName("QuestRank%02d", quest);
    if (game.GetVar(name.text) < rank) {
        game.SetVar(name.text, rank);
    }
}

bool IsQuestRankReached(const CGameCom& game, std::int32_t quest, std::int32_t rank) {
    return game.GetVar(FormatVariableName("QuestRank%02d", quest).text) >= rank;
}

void OpenActionIfNew(CGameCom& game, std::int32_t action) {
    if (SetOpenFlag(game, "OpenAction%02d", action)) {
        game.ApplyActionUnlock(action);
    }
}

void ApplyOpenAction(CGameCom& game, std::int32_t kind) {
    if (kind >= 0 && kind <= 6) {
        OpenActionIfNew(game, kind);
    } else if (kind >= 7 && kind <= 11) {
        SetOpenFlag(game, "OpenShopItem%02d", kind - 6);
    } else if (kind == 12) {
        OpenActionIfNew(game, 7);
    }
}

bool IsGalleryLooked(const CGameCom& game, std::int32_t word, std::int32_t bit) {
    const auto bits =
        static_cast<std::uint32_t>(game.GetVar(FormatVariableName("GalleryLooked%d", word).text));
    return (bits >> (static_cast<std::uint32_t>(bit) & 31u) & 1u) != 0;
}

void MarkGalleryLooked(CGameCom& game, std::int32_t word, std::int32_t bit) {
    const VariableName name = FormatVariableName("GalleryLooked%d", word);
    const auto bits = static_cast<std::uint32_t>(game.GetVar(name.text));
    game.SetVar(name.text, static_cast<std::int32_t>(bits | 1u << (static_cast<std::uint32_t>(bit) & 31u)));
}
