#include "Game/Stage/DemoRequest.h"

#include "Game/Demo/DemoScreen.h"

namespace {

// The fade back in after a cutscene that ended on black.
constexpr float kFadeBackFrames = 30.0f;

} // namespace

TDemoTheater::TDemoTheater(CFileCatalog* resourceSet, TPlayerController* playerController, IEvent* hub,
                           TPawnManager* pawns)
    : resources(resourceSet), controller(playerController), sceneHub(hub), pawnManager(pawns) {
    illustTask = new TDemoIllust(sceneHub, resources);
    appendChild(illustTask);
    fadeTask = new TDemoFade(sceneHub);
    appendChild(fadeTask);
}

std::int32_t TDemoTheater::update() {
    if (_playing) {
        if (finishAtOnce) {
            Finish();
        }
        return Running;
    }
    if (!requests.empty()) {
        _playing = true;
        if (requests.front().startEvent >= 0 && parent() != nullptr) {
            parent()->postEvent(requests.front().startEvent);
        }
    }
    return Running;
}

void TDemoTheater::Request(const CDemoRequest& request) {
    requests.push_back(request);
    requests.back().state = 2;
}

void TDemoTheater::Finish() {
    if (!_playing) {
        return;
    }
    _playing = false;
    if (requests.front().fadeFlag != 0 && fadeTask->mode == TDemoFade::kFadingOut) {
        fadeTask->fadeIn(kFadeBackFrames);
    }
    illustTask->clear();
    const std::int32_t endEvent = requests.front().endEvent;
    requests.erase(requests.begin());
    if (endEvent >= 0 && parent() != nullptr) {
        parent()->postEvent(endEvent);
    }
}
