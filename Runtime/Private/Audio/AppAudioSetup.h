#pragma once
// The engine root's side of the application audio: the "ConstructAppAudio" handler and the engine
// audio categories. Update thread.

#include "Pomlib/Audio/AppAudio.h"

#include <array>

namespace Xellib {
class Task;
}

namespace XelEngine {

class AudioRootObject;

// Creates the application audio under the engine root and publishes its audio root, or a root over a
// default device when it builds none (none at all when the sound kit refuses to start); a second
// request only prints a line. Returns the task, and in ownRoot the stand-alone root it made.
SoundManager::TAppAudio* constructAppAudio(Xellib::Task* engineRoot, IEvent* engineHub,
                                           const SoundManager::ConstructAppAudioArgs& args,
                                           AudioRootObject** ownRoot = nullptr);
// Installs the engine's side of the application audio (audio root and sound components).
void installAppAudioHooks();

// The engine audio categories: each with voices gets a track of its name on the engine's own root
// when the device has none. Answers the tracks of the four with voices, in order: "engine_se",
// "engine_se_2d", "engine_voice", "engine_voice_2d" (null when missing). getAudioCategory names all
// eight, "" without an audio root or outside 0-7.
const std::array<perid::audio::track*, 4>& setupAudioCategories(perid::audio::device* device);
const char* getAudioCategory(int index);

} // namespace XelEngine
