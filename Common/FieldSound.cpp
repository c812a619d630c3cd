#include "Common/FieldSound.h"

#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileRequest.h"

#include <cstring>

namespace {

constexpr std::int32_t kTrack3d = 0;
constexpr std::int32_t kTrack2d = 1;

// Shared by every ambience source: a source whose cue ended is deleted.
class AmbienceEndListener : public XelEngine::Component::IAudioEndListener {
public:
    bool onAudioEnd(XelEngine::Component::AudioPlay*) override { return true; }
};
AmbienceEndListener g_ambienceEnd;

std::int32_t readI32(const std::uint8_t* at) {
    std::int32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

float readF32(const std::uint8_t* at) {
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

} // namespace

XelEngine::GameObject* CFieldSound::CreateRoot(XelEngine::ComponentManager* manager,
                                               XelEngine::GameObject*& place) {
    place = new XelEngine::GameObject();
    place->initializeOnce();
    if (manager != nullptr) {
        manager->setDeleteWithParent(place, 1);
    }
    return place;
}

CFileCatalogEntry* CFieldSound::GetFieldSoundData(CFileCatalog* catalog) {
    return CFileRequest(CHashWrap("field_sound"), catalog).Issue();
}

void CFieldSound::Setup(CFileCatalog* catalog) {
    if (catalog == nullptr) {
        return;
    }
    CFileCatalog::Entry* entry = catalog->Find(CHashWrap("field_sound"));
    if (entry == nullptr) {
        return;
    }
    const auto& binaries = entry->GetDataPack().GetBinaries();
    SetTable(hashTableAt(binaries, CHashWrap("head")), hashTableAt(binaries, CHashWrap("info")));
}

void CFieldSound::SetTable(DataPack::Span head, DataPack::Span info) {
    if (head.address == nullptr || head.size < 8) {
        _head = nullptr;
        return;
    }
    _head = head.address;
    _info = info;
}

void CFieldSound::PlayAmbience(std::int32_t set) {
    if (_head == nullptr) {
        return;
    }
    const std::int32_t n = readI32(_head + 4);
    if (n <= 0 || set < 0) {
        return;
    }
    // The table is data: entries past the end of "info" are not read.
    const std::uint64_t first = static_cast<std::uint64_t>(set) * static_cast<std::uint64_t>(n);
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(n); ++i) {
        const std::uint64_t offset = (first + i) * kEntryBytes;
        if (offset + kEntryBytes > _info.size) {
            return;
        }
        const std::uint8_t* entry = _info.address + offset;
        char cue[33] = {};
        std::memcpy(cue, entry, 32);
        if (cue[0] == '\0') {
            return;
        }
        XelEngine::Component::ComponentBase* source = nullptr;
        if (readI32(entry + 32) != 0) {
            source = SoundManager::CreateAudioPlay(cue, kTrack3d, &g_ambienceEnd);
            if (source != nullptr) {
                source->setLocalPosition(
                    {readF32(entry + 36), readF32(entry + 40), readF32(entry + 44), 1.0f});
            }
        } else {
            SoundManager::ResumeTrack(kTrack2d);
            source = SoundManager::CreateAudioPlay(cue, kTrack2d, &g_ambienceEnd);
        }
        if (source == nullptr) {
            continue;
        }
        source->setUserName("ambience");
        source->setUniqueName(cue, false);
        if (root != nullptr) {
            root->attachChild(source, {.position = 0, .rotation = 0, .scale = 0});
        }
    }
}

void CFieldSound::Release() {
    if (root != nullptr) {
        if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
            manager->deleteComponent(root);
        }
        root = nullptr;
    }
}

void StopAllAmbience() {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr) {
        return;
    }
    for (XelEngine::Component::ComponentBase* component : manager->getAmbienceComponents()) {
        manager->deleteComponent(component);
    }
}
