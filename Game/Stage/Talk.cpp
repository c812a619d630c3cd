#include "Game/Stage/Talk.h"

#include "Common/GameText.h"
#include "Game/Context/GameCom.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Ui/Action/TalkWinUi.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <random>

namespace {

constexpr std::size_t kHeadRecordBytes = 16;
constexpr std::size_t kLineBytes = 40;
constexpr std::size_t kLineNameBytes = 32;
constexpr std::size_t kSpeakerBytes = 16;

// One line per refused talk, line or pack.
template <typename... Values> void logTalkPack(const char* format, Values... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    Xellib::DebugLog::getInstance().printError(tsd::string(text));
}

void retireVoice(XelEngine::Component::ComponentBase* voice) {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        manager->deleteComponent(voice);
    }
}

} // namespace

bool TTalk::TalkAel::onAudioEnd(XelEngine::Component::AudioPlay* component) {
    // A voice left over from a stopped talk must not take the current line's voice with it.
    if (*_voice == component) {
        *_voice = nullptr;
    }
    return true;
}

TTalk::TTalk(CGameCom* game, const CFileCatalog* resources) : _game(game) {
    try {
        readTalkPack(resources);
    } catch (const std::exception& error) {
        _talks.clear();
        _lines.clear();
        logTalkPack("talk_pack: %s; no talks", error.what());
    }
}

TTalk::~TTalk() {
    if (_voice != nullptr && !SoundManager::IsAudioExitFlagSet()) {
        retireVoice(_voice);
    }
}

void TTalk::readTalkPack(const CFileCatalog* resources) {
    const CFileCatalog::Entry* entry =
        resources != nullptr ? resources->Find(CHashWrap("talk_pack")) : nullptr;
    if (entry == nullptr) {
        logTalkPack("talk_pack: %s", "not requested; no talks");
        return;
    }
    const HashTable<DataPack::Span>& entries = entry->GetDataPack().GetBinaries();
    const DataPack::Span head = hashTableAt(entries, CHashWrap("head"));
    const DataPack::Span info = hashTableAt(entries, CHashWrap("info"));
    const DataPack::Span list = hashTableAt(entries, CHashWrap("list"));
    // Everything below is data: no read leaves its entry.
    for (std::size_t at = 0; at + kHeadRecordBytes <= head.size; at += kHeadRecordBytes) {
        const std::uint8_t* record = head.address + at;
        const auto id = Xellib::loadU32(record);
        if (id == 0) {
            break;
        }
        const auto count = Xellib::loadU32(record + 4);
        const auto offset = Xellib::loadI32(record + 12);
        if (offset < 0 ||
            static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * kLineBytes > info.size) {
            logTalkPack("talk_pack: talk %08x has lines outside \"info\"; skipped", id);
            continue;
        }
        TalkHead talk;
        talk.firstLine = static_cast<std::uint32_t>(_lines.size());
        talk.priority = Xellib::loadI16(record + 8);
        talk.random = Xellib::loadI16(record + 10) != 0;
        for (std::uint32_t index = 0; index < count; ++index) {
            const std::uint8_t* line = info.address + offset + static_cast<std::size_t>(index) * kLineBytes;
            const auto speaker = Xellib::loadI16(line);
            if (speaker < 0 || (static_cast<std::size_t>(speaker) + 1) * kSpeakerBytes > list.size) {
                logTalkPack("talk_pack: talk %08x line %u names a speaker outside \"list\"; skipped", id,
                            index);
                continue;
            }
            const auto seconds = Xellib::loadF32(line + 4);
            const auto* name = reinterpret_cast<const char*>(line + 8);
            const std::size_t nameLength = strnlen(name, kLineNameBytes);
            if (nameLength == kLineNameBytes || !std::isfinite(seconds)) {
                logTalkPack("talk_pack: talk %08x line %u has an unended name or no time; skipped", id,
                            index);
                continue;
            }
            const auto* speakerName = reinterpret_cast<const char*>(list.address) + speaker * kSpeakerBytes;
            _lines.push_back({std::string(speakerName, strnlen(speakerName, kSpeakerBytes)), seconds,
                              std::string(name, nameLength)});
        }
        talk.lineCount = static_cast<std::uint32_t>(_lines.size()) - talk.firstLine;
        _talks[id] = talk;
    }
}

const TTalk::TalkHead* TTalk::FindTalk(std::uint32_t id) const {
    const auto it = _talks.find(id);
    return it != _talks.end() ? &it->second : nullptr;
}

std::int32_t TTalk::first() {
    if (_game == nullptr || _game->bootHub == nullptr) {
        return Idle;
    }
    _game->bootHub->AddChild(&_events);
    _events.Bind("StartTalk", [this](void* data) {
        startTalk(static_cast<const char*>(data));
        return false;
    });
    _events.Bind("StopTalk", [this](void*) {
        stopTalk();
        return false;
    });
    _events.Bind("PauseTalk", [this](void*) {
        postEvent(3);
        return false;
    });
    _events.Bind("ResumeTalk", [this](void*) {
        Resume();
        return false;
    });
    _events.Bind("ShutdownTalk", [this](void*) {
        Shutdown();
        return false;
    });
    return Idle;
}

void TTalk::startTalk(const char* name) {
    const std::uint32_t id = name != nullptr ? Xellib::hashName(name) : 0;
    const TalkHead* talk = FindTalk(id);
    if (talk == nullptr) {
        return;
    }
    if (_lineState == kIdle) {
        _lineState = kNextLine;
        _lineIndex = 0;
        _current = talk;
        postEvent(4);
        return;
    }
    _queue.push_back({id, talk->priority});
    std::stable_sort(_queue.begin(), _queue.end(),
                     [](const QueuedTalk& a, const QueuedTalk& b) { return a.priority > b.priority; });
}

void TTalk::stopTalk() {
    _lineState = kIdle;
    _lineIndex = 0;
    postEvent(2);
    closeWindow();
}

void TTalk::Resume() {
    if (_lineState == kIdle) {
        SoundManager::ResumeTrack(kTalkTrack);
    } else {
        postEvent(4);
    }
}

void TTalk::Shutdown() {
    _lineState = kIdle;
    _lineIndex = 0;
    SoundManager::StopTrack(kTalkTrack);
    closeWindow();
}

void TTalk::closeWindow() {
    if (CTalkWinUi* window = CTalkWinUi::GetInstance()) {
        window->Close();
    }
}

std::int32_t TTalk::event(std::int32_t argument) {
    switch (argument) {
    case 1:
        return Running;
    case 2:
        SoundManager::StopTrack(kTalkTrack);
        return Idle;
    case 3:
        SoundManager::PauseTrack(kTalkTrack);
        return Idle;
    case 4:
        SoundManager::ResumeTrack(kTalkTrack);
        return Running;
    default:
        return Idle;
    }
}

void TTalk::showLine() {
    const TalkLine& line = GetLine(*_current, static_cast<std::uint32_t>(_lineIndex));
    if (CTalkWinUi* window = CTalkWinUi::GetInstance()) {
        TalkWinParam param;
        param.text = GetDemoText(CHashWrap(line.name.c_str()));
        param.speaker = line.speaker.c_str();
        param.displayTime = std::numeric_limits<float>::max();
        param.replay = false;
        param.textKey = line.name.c_str();
        window->Open(param);
    }
    if (_voice != nullptr) {
        // Still sounding from a talk that was stopped: the new line replaces it.
        retireVoice(_voice);
    }
    _voice = SoundManager::CreateAudioPlay(line.name.c_str(), kTalkTrack, &_ael);
    if (_voice != nullptr) {
        _voice->setUserName(line.name + "_talk");
        _voice->setUniqueName(kVoiceUniqueName, true);
    }
    const float interval = _game != nullptr ? _game->GetVarFloat("TalkIntervalSec") : 0.0f;
    _lineTimer = (line.seconds + interval) * 60.0f;
    _lineTimeout = kVoiceTimeout;
    _lineState = kLinePlaying;
}

std::int32_t TTalk::update() {
    if (XelEngine::WorldManager::getInstance()->params()->paused != 0) {
        return Running;
    }
    const float step = GetTimerDeltaTime();
    const auto countDown = [step](float& timer) { timer = std::max(timer - step, -1.0f); };
    const auto takeQueued = [this] {
        _current = FindTalk(_queue.front().id);
        _queue.erase(_queue.begin());
        _lineIndex = 0;
        _lineState = kNextLine;
    };
    switch (_lineState) {
    case kNextLine:
        if (_current != nullptr && static_cast<std::uint32_t>(_lineIndex) < _current->lineCount) {
            if (_current->random && _current->lineCount > 1) {
                std::mt19937 generator(std::random_device{}());
                std::uniform_int_distribution<std::int32_t> pick(
                    0, static_cast<std::int32_t>(_current->lineCount) - 1);
                _lineIndex = pick(generator);
            }
            _lineState = kShowLine;
        } else {
            // The next queued talk waits only for the window to close.
            _lineTimer = 0.0f;
            closeWindow();
            _lineState = kClosing;
        }
        break;
    case kShowLine:
        showLine();
        break;
    case kLinePlaying:
        countDown(_lineTimeout);
        if (_voice != nullptr && _lineTimeout > 0.0f) {
            break;
        }
        if (_voice != nullptr) {
            retireVoice(_voice);
            _voice = nullptr;
        }
        countDown(_lineTimer);
        if (_lineTimer <= 0.0f) {
            _lineIndex = _current->random ? static_cast<std::int32_t>(_current->lineCount) : _lineIndex + 1;
            _lineState = kNextLine;
        }
        break;
    case kClosing: {
        countDown(_lineTimer);
        const CTalkWinUi* window = CTalkWinUi::GetInstance();
        const bool open = window != nullptr && window->shown && window->isActive();
        if (!open && _lineTimer <= 0.0f) {
            _lineState = kNextTalk;
        }
        break;
    }
    case kNextTalk:
        countDown(_lineTimer);
        if (_queue.empty()) {
            _lineState = kFinishing;
        } else if (_lineTimer <= 0.0f) {
            takeQueued();
        }
        break;
    case kFinishing:
        // A talk asked for while the task was finishing starts now rather than after some later talk.
        if (!_queue.empty()) {
            takeQueued();
        } else {
            _lineState = kIdle;
            _lineIndex = 0;
        }
        break;
    default:
        break;
    }
    return Running;
}
