/*
 * Turns a sound file name into one cue sheet path per language folder and registers the path of
 * the current voice language with the audio root. The language comes from a callback guarded by
 * g_hooksMutex, and the destructor releases the paths again unless the framework is quitting.
 */
#include "Xellib/Source/Resource/SoundData.h"

#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/Framework.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_hooksMutex;
std::int32_t (*g_voiceLanguage)() = nullptr;

// Gives an index into kFolders: code 9 yields 3, "Sound_ko/acb". Codes without a case fall back to
// slot 0.
std::size_t slotForLanguage(std::int32_t code) {
    switch (code) {
    case 1:
        return 1;
    case 9:
        return 3;
    case 10:
    case 11:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void CSoundData::SetVoiceLanguageSource(std::int32_t (*source)()) {
    std::lock_guard lock(g_hooksMutex);
    g_voiceLanguage = source;
}

CSoundData::~CSoundData() {
    Xellib::Framework* framework = Xellib::Framework::getInstance();
    if (framework != nullptr && framework->isQuitRequested()) {
        return;
    }
    XelEngine::IAudioRoot* root = XelEngine::getAudioRoot();
    if (root == nullptr) {
        return;
    }
    for (const auto& path : _paths) {
        root->releaseCueSheet(path.c_str());
    }
}

bool LoadSoundData(CSoundData& data, const char* fileName) {
    // The slash stays in the cut part: "voice/a.acb" leaves "/a.acb", which gives
    // "Sound_us/acb/a.acb" in slot 1.
    const char* cut = fileName != nullptr ? std::strrchr(fileName, '/') : nullptr;
    if (cut == nullptr) {
        data._failed = true;
        Xellib::Resource::logResourceError(std::string("sound file name without a folder: ") +
                                           (fileName != nullptr ? fileName : "(null)"));
        return false;
    }
    for (std::size_t i = 0; i < CSoundData::kFolderCount; ++i) {
        // One path that does not fit fails the load, whatever the language: a cut part of 50
        // characters passes slots 0 and 1 but needs 65 bytes in slot 2.
        const std::string path = std::string(CSoundData::kFolders[i]) + cut;
        // A cut path would name another file.
        if (path.size() + 1 > 64) {
            data._failed = true;
            Xellib::Resource::logResourceError("sound file path too long: " + path);
            return false;
        }
        data._paths[i] = path.c_str();
    }
    std::int32_t (*language)() = nullptr;
    {
        // Only the pointer is copied under the lock; the callback runs outside it, so it may call
        // SetVoiceLanguageSource without a deadlock.
        std::lock_guard lock(g_hooksMutex);
        language = g_voiceLanguage;
    }
    // "bgm" anywhere in the name, folder included, selects slot 0 without asking for the language.
    const std::size_t slot =
        std::strstr(fileName, "bgm") != nullptr ? 0 : slotForLanguage(language ? language() : 0);
    XelEngine::IAudioRoot* root = XelEngine::getAudioRoot();
    const std::string fullPath = std::string("GameData/") + data._paths[slot].c_str();
    if (root == nullptr || !root->registerCueSheet(fullPath.c_str(), data._paths[slot].c_str(), &data)) {
        data._failed = true;
        Xellib::Resource::logResourceError("cue sheet not loaded: " + fullPath);
        return false;
    }
    data._chosen = static_cast<int>(slot);
    return true;
}
