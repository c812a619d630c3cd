#include "Game/Scene/Reward.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Unlock/UnlockTable.h"
#include "Ui/CommonUiCtrl.h"

namespace {

constexpr std::int32_t kGalleryKind = 8;
constexpr std::int32_t kClearTimeGallery = 30;
constexpr std::int32_t kNoGallery = 50;

const char* rewardTextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// The notice text of an unlock kind (gallery below 30); null for none.
const char* noticeName(std::int32_t kind) {
    switch (kind) {
    case 3:
        return "OPEN_INFO_SURVIVAL";
    case 4:
        return "OPEN_INFO_DIFF";
    case 5:
        return "OPEN_INFO_BGM";
    case 7:
        return "OPEN_INFO_PROFILE";
    case kGalleryKind:
        return "OPEN_INFO_GALLARY";
    case 12:
        return "OPEN_INFO_COSTUME";
    case 13:
        return "OPEN_INFO_PRACTICE";
    case 15:
        return "OPEN_INFO_SHOPRING";
    default:
        return nullptr;
    }
}

} // namespace

std::int32_t TReward::first() {
    PostStep(1);
    return Idle;
}

std::string TReward::clearTimeNotice(const CUnlockEntry& unlock) const {
    CGameCom& game = *Game();
    const std::size_t chapters = std::min<std::size_t>(unlock.conditions.size(), 2);
    const bool chinese = CGameCom::GetTextLanguageIndex() == 2 || CGameCom::GetTextLanguageIndex() == 3;
    std::vector<std::string> times(chapters);
    std::vector<FormatArgument> arguments;
    for (std::size_t i = 0; i < chapters; ++i) {
        const std::int32_t chapter = unlock.conditions[i].args[0];
        const std::int32_t seconds = game.GetVar(FormatVariableName("DLCUnlockClearTime%02d", chapter).text);
        const FormatArgument parts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
        char time[kTimeSize];
        FormatText(time, kTimeSize, rewardTextOrEmpty(GetGameText(0, "TIME_FORMAT", 0)), parts, 3);
        times[i] = time;
    }
    for (std::size_t i = 0; i < chapters; ++i) {
        const FormatArgument number(unlock.conditions[i].args[0] + 1);
        const FormatArgument time(times[i].c_str());
        arguments.push_back(chinese ? time : number);
        arguments.push_back(chinese ? number : time);
    }
    char notice[kNoticeSize];
    const char* format = rewardTextOrEmpty(GetGameText(0, "OPEN_INFO_DLC_GALLARY", chapters == 2 ? 1 : 0));
    FormatText(notice, kNoticeSize, format, arguments.data(), static_cast<int>(arguments.size()));
    return notice;
}

void TReward::CollectNotices() {
    _notices.clear();
    CUnlockManager* unlocks = CUnlockManager::GetGlobal();
    const std::vector<CUnlockEntry> opened =
        unlocks != nullptr ? unlocks->CollectUnlocks(kMenuTrigger) : std::vector<CUnlockEntry>{};
    std::vector<std::string> clearTimes;
    std::int32_t previousKind = -1;
    for (const CUnlockEntry& unlock : opened) {
        const bool gallery = unlock.kind == kGalleryKind;
        const std::int32_t value = unlock.args[0];
        if (unlock.kind != previousKind || (gallery && value >= kClearTimeGallery)) {
            if (gallery && value >= kNoGallery) {
                // No notice.
            } else if (gallery && value >= kClearTimeGallery) {
                clearTimes.push_back(clearTimeNotice(unlock));
            } else if (const char* name = noticeName(unlock.kind)) {
                _notices.emplace_back(rewardTextOrEmpty(GetGameText(0, name, 0)));
            }
        }
        previousKind = unlock.kind;
    }
    // Each clear-time notice goes to the front, so they show last.
    _notices.insert(_notices.begin(), clearTimes.rbegin(), clearTimes.rend());
    CGameCom& game = *Game();
    if (game.GetFlag("InfoOpenOru") == 0 && game.GetFlag("OpenCharacter02") != 0) {
        game.SetFlag("InfoOpenOru", 1);
        _notices.emplace_back(rewardTextOrEmpty(GetGameText(0, "OPEN_INFO_ORU", 0)));
    }
}

std::int32_t TReward::Step(std::int32_t number) {
    switch (number) {
    case 1:
        PostStep(2);
        return Idle;
    case 2:
        CollectNotices();
        PostStep(_notices.empty() ? 7 : 3);
        return Idle;
    case 3:
        PostStep(4);
        return Idle;
    case 4:
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            common->noticeWindow.Open(_notices.back().c_str());
        }
        PostStep(5);
        return Idle;
    case 5:
        return Running;
    case 7:
        return Report();
    default:
        return state();
    }
}

std::int32_t TReward::update() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    if (_state != 5 || common == nullptr || common->noticeWindow.state != 0) {
        return Running;
    }
    if (_notices.size() > 1) {
        _notices.pop_back();
        common->noticeWindow.Open(_notices.back().c_str());
    } else {
        PostStep(7);
    }
    return Running;
}
