#pragma once

#include "Xellib/Source/Audio/ConstructedAudioSourceListener.h"
#include "Xellib/Source/System/FixedString.h"

#include <array>
#include <atomic>
#include <cstdint>

// One cue sheet of a catalogue entry, loaded from the folder of the current voice language.
class CSoundData : public XelEngine::IConstructedAudioSourceListener {
public:
    static constexpr std::size_t kFolderCount = 4;
    static constexpr const char* kFolders[kFolderCount] = {"Sound/acb", "Sound_us/acb", "Sound_asia/acb",
                                                           "Sound_ko/acb"};

    // The voice language code kept by the program entry (0 Japanese, 1 English, 9 Korean, 10 and 11
    // Chinese); installed by the game at start-up, 0 until then.
    static void SetVoiceLanguageSource(std::int32_t (*source)());

    CSoundData() = default;
    CSoundData(const CSoundData&) = delete;
    CSoundData& operator=(const CSoundData&) = delete;
    ~CSoundData() override;

    bool isAutoDelete() const override { return false; }
    // May come from the audio root's thread.
    void onSourceConstructed(const XelEngine::AudioSourceDescription&) override {
        _constructed.store(true, std::memory_order_release);
    }

    bool IsConstructed() const noexcept { return _constructed.load(std::memory_order_acquire); }
    // Set when the cue sheet could not be registered, so nobody waits for it.
    bool HasFailed() const noexcept { return _failed; }
    const char* GetPath(std::size_t slot) const { return _paths.at(slot).c_str(); }
    // Slot whose cue sheet was registered, or -1.
    int GetChosenSlot() const noexcept { return _chosen; }

private:
    friend bool LoadSoundData(CSoundData& data, const char* fileName);

    std::array<tsd::fixed_string<64>, kFolderCount> _paths;
    std::atomic<bool> _constructed{false};
    bool _failed = false;
    int _chosen = -1;
};

// Registers the cue sheet with the engine's audio root (XelEngine::getAudioRoot); false (and an error-log
// line) when the name has no folder part, a path does not fit its slot, there is no audio root or it
// refuses the file.
bool LoadSoundData(CSoundData& data, const char* fileName);
