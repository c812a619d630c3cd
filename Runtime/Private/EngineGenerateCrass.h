#pragma once
// The four replaceable generators through which the engine makes the objects the game may specialise:
// sound players, 3D sound players, attack senders and effect handles. Engine start-up installs the
// defaults; a game may install its own.
// Threads: installed on the Update thread at start-up (or by tests); called on the Update thread.

#include "Xellib/Source/System/BasicString.h"

#include <functional>

namespace XelEngine {

class EffectPlay;

namespace Component {
class AudioPlay;
class Audio3dPlay;
namespace Action {
class CollisionAttackSend;
}
} // namespace Component

using AudioPlayGenerator = std::function<Component::AudioPlay*(const tsd::string&, const tsd::string&)>;
using Audio3dPlayGenerator = std::function<Component::Audio3dPlay*(const tsd::string&, const tsd::string&)>;
using CollisionAttackSendGenerator = std::function<Component::Action::CollisionAttackSend*()>;
using EffectPlayGenerator = std::function<EffectPlay*()>;

// Empty until installed; calling an empty one throws std::bad_function_call.
extern AudioPlayGenerator audioPlayGenerator;
extern Audio3dPlayGenerator audio3dPlayGenerator;
extern CollisionAttackSendGenerator collisionAttackSendGenerator;
extern EffectPlayGenerator effectPlayGenerator;

// Assigns the four defaults, in the order above, replacing what was installed.
void installDefaultGenerators();

// The defaults. The components are set up once and deleted with their parent; the two names are the
// cue and the track.
Component::AudioPlay* newAudioPlay(const tsd::string& cueName, const tsd::string& trackName);
Component::Audio3dPlay* newAudio3dPlay(const tsd::string& cueName, const tsd::string& trackName);
Component::Action::CollisionAttackSend* newCollisionAttackSend();
EffectPlay* newEffectPlay();

// Calls audioPlayGenerator; reports "ret" when it hands back none.
Component::AudioPlay* generateAudioPlay(const tsd::string& cueName, const tsd::string& trackName);
// Calls audio3dPlayGenerator; reports "ret" when it hands back none.
Component::Audio3dPlay* generateAudio3dPlay(const tsd::string& cueName, const tsd::string& trackName);
// Calls effectPlayGenerator (none when it is empty); reports "ret" when it hands back none.
EffectPlay* generateEffectPlay();

} // namespace XelEngine
