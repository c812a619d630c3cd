#include "Game/Save/SaveDataManager.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr int kLineSize = 128;

std::int32_t variableOr0(const CGameCom& game, const char* name) {
    return game.HasVariable(name) ? game.GetVar(name) : 0;
}

std::string formatLine(const char* textName, std::initializer_list<int> values) {
    const char* format = GetGameText(0, textName, 0);
    char line[kLineSize] = {};
    FormatIntegers(line, kLineSize, format != nullptr ? format : "", values.begin(),
                   static_cast<int>(values.size()));
    return line;
}

// The checksum goes into the copy that is written, so the file always matches its own bytes.
void storeChecksum(std::uint8_t* image, std::uint64_t size) {
    if (size >= CGameCom::kChecksumOffset + 4) {
        const std::uint32_t checksum = CGameCom::ComputeSaveChecksum(image);
        std::memcpy(image + CGameCom::kChecksumOffset, &checksum, 4);
    }
}

void logLine(const char* text) {
    Xellib::DebugLog::getInstance().printError(tsd::string(text));
}

} // namespace

TSaveDataManager::TSaveDataManager(CGameCom* game, CFileCatalog* catalog)
    : _game(game), _catalog(catalog), _block(std::make_unique<SdmRequestBlock>()) {}

TSaveDataManager::~TSaveDataManager() {
    _binding.RemoveAllHandlers();
    if (_hub != nullptr) {
        _hub->RemoveChild(&_binding);
    }
}

void TSaveDataManager::BindHandlers(IEvent* applicationHub) {
    if (applicationHub == nullptr) {
        return;
    }
    _hub = applicationHub;
    applicationHub->AddChild(&_binding);
    _binding.Bind(CHashWrap("WriteSaveData"), [this](void*) {
        if (_game != nullptr) {
            storeChecksum(_game->GetSaveImage(), CGameCom::kSaveImageSize);
        }
        Queue(Save);
        return false;
    });
    _binding.Bind(CHashWrap("ReadSaveData"), [this](void*) {
        Queue(Load);
        return false;
    });
    _binding.Bind(CHashWrap("ExistsSaveData"), [this](void*) {
        Queue(Exists);
        return false;
    });
    _binding.Bind(CHashWrap("DeleteSaveData"), [this](void*) {
        Queue(Delete);
        return false;
    });
    _binding.Bind(CHashWrap("IsProcSaveManager"), [this](void* data) {
        if (data != nullptr) {
            *static_cast<std::uint8_t*>(data) = IsProcessing() ? 1 : 0;
        }
        return false;
    });
    _binding.Bind(CHashWrap("StartPlayTime"), [this](void*) {
        _playTimeOn = true;
        return false;
    });
    _binding.Bind(CHashWrap("StopPlayTime"), [this](void*) {
        _playTimeOn = false;
        return false;
    });
}

void TSaveDataManager::Queue(std::int32_t request) {
    if (std::find(_queue.begin(), _queue.end(), request) == _queue.end()) {
        _queue.push_back(request);
    }
}

bool TSaveDataManager::IsProcessing() const {
    return !_queue.empty() || state() != Running;
}

std::int32_t TSaveDataManager::first() {
    _queue.clear();
    return Running;
}

std::int32_t TSaveDataManager::update() {
    if (_playTimeOn) {
        _playTime += GetTimerDeltaTime();
        if (_playTime >= 60.0f) {
            if (_game != nullptr) {
                _game->AddPlayTime();
            }
            _playTime = 0.0f;
        }
    }
    if (_queue.empty()) {
        return Running;
    }
    _running = _queue.front();
    _queue.pop_front();
    if (_running == Save && _saveFileUnread) {
        // Answered like a failed write, without touching the file.
        postEvent(SaveDataFile::Failed);
        return Idle;
    }
    createRequest(_running);
    return Idle;
}

IEvent* TSaveDataManager::resultHub() const {
    if (_hub != nullptr) {
        return _hub;
    }
    return _game != nullptr ? _game->eventObject : nullptr;
}

void TSaveDataManager::childTakenOut(Xellib::Task&) {
    postEvent(SaveDataFile::Failed);
}

std::int32_t TSaveDataManager::event(std::int32_t result) {
    if (_running == Save) {
        // The one line a headless run shows of each save.
        if (result == SaveDataFile::Done) {
            std::printf("Saved to savedata/%s.\n", kSaveName);
        } else {
            std::printf("Save not written (result %d).\n", result);
        }
        std::fflush(stdout);
    }
    if (_running == Load) {
        _saveFileUnread = result == SaveDataFile::Failed;
    } else if (_running == Delete && result == SaveDataFile::Done) {
        _saveFileUnread = false;
    }
    _running = -1;
    if (IEvent* hub = resultHub()) {
        std::int32_t code = result;
        hub->GetParent()->Send(CHashWrap("ResultSaveData"), &code);
    }
    return Running;
}

const char* TSaveDataManager::SaveIconName(std::int32_t textLanguage) {
    switch (textLanguage) {
    case 0:
        return "save_icon_00";
    case 2:
        return "save_icon_10";
    case 3:
        return "save_icon_11";
    case 4:
        return "save_icon_09";
    default:
        return "save_icon_01";
    }
}

std::string TSaveDataManager::MakeDetailText(const CGameCom& game) {
    const int minutes = std::max(variableOr0(game, "TotalPlayTime") / 60, 1);
    return formatLine("SAVEDATA_DETEIL_TIME", {minutes / 60, minutes % 60}) + "\n" +
           formatLine("SAVEDATA_DETEIL_KILL", {variableOr0(game, "TotalKillEnemy")}) + "\n" +
           formatLine("SAVEDATA_DETEIL_STREAK", {variableOr0(game, "TotalKillStreak")});
}

void TSaveDataManager::createRequest(std::int32_t request) {
    CTask* task = nullptr;
    std::uint8_t* image = _game != nullptr ? _game->GetSaveImage() : nullptr;
    switch (request) {
    case Load:
        task = new TSdmLoad(_block.get(), "", kSaveName, image, CGameCom::kSaveImageSize, 0, &CheckSaveImage);
        break;
    case Save: {
        SaveDataFile::WriteParameters parameters;
        const char* title = GetGameText(0, "SAVEDATA_TITLE", 0);
        parameters.text0 = title != nullptr ? title : "";
        parameters.text1 = "";
        if (_game != nullptr) {
            parameters.text2 = MakeDetailText(*_game).c_str();
            // The icon travels with the request for a service that lists saves; none without the pack.
            const CFileCatalog::Entry* icons =
                _catalog != nullptr ? _catalog->Find(CHashWrap("system_icon")) : nullptr;
            const CHashWrap icon(SaveIconName(variableOr0(*_game, "TextLanguage")));
            if (icons != nullptr && icons->dataPackHandle.isLoaded() &&
                icons->GetDataPack().GetPngEntries().count(icon) != 0) {
                parameters.value0 = reinterpret_cast<std::uintptr_t>(icons->GetPngAddress(icon));
                parameters.value1 = icons->GetPngSize(icon);
            }
        }
        parameters.folder = "";
        parameters.file = kSaveName;
        parameters.data = image;
        parameters.size = image != nullptr ? CGameCom::kSaveImageSize : 0;
        parameters.offset = 0;
        parameters.value2 = 0;
        task = new TSdmSave(_block.get(), std::move(parameters), &storeChecksum);
        break;
    }
    case Exists:
        task = new TSdmExists(_block.get(), "", kSaveName);
        break;
    default:
        if (_game != nullptr) {
            try {
                _game->ResetSaveData();
            } catch (const std::exception& error) {
                logLine((std::string("ResetSaveData: ") + error.what()).c_str());
            }
        }
        task = new TSdmDelete(_block.get(), "", kSaveName);
        break;
    }
    appendChild(task);
}

bool TSaveDataManager::CheckSaveImage(void* data, std::uint64_t size) {
    if (data == nullptr || size != CGameCom::kSaveImageSize) {
        return false;
    }
    const auto* image = static_cast<const std::uint8_t*>(data);
    std::uint32_t stored;
    std::memcpy(&stored, image + CGameCom::kChecksumOffset, 4);
    if (stored != CGameCom::ComputeSaveChecksum(image)) {
        return false;
    }
    struct Range {
        std::int32_t low;
        std::int32_t high;
    };
    // Word 1 (experience) is not checked.
    constexpr Range kRanges[12] = {{0, 98},  {INT32_MIN, INT32_MAX},
                                   {0, 98},  {0, 98},
                                   {0, 98},  {0, 3},
                                   {-1, 11}, {-1, 11},
                                   {-1, 53}, {-1, 17},
                                   {-1, 17}, {-1, 17}};
    for (std::uint32_t character = 0; character < 3; ++character) {
        for (std::uint32_t word = 0; word < 12; ++word) {
            std::int32_t value;
            std::memcpy(&value, image + character * CGameCom::kRecordSize + word * 4, 4);
            if (value < kRanges[word].low || value > kRanges[word].high) {
                return false;
            }
        }
    }
    return true;
}
