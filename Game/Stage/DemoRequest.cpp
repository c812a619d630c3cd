#include "Game/Stage/DemoRequest.h"

TDemoTheater::TDemoTheater(CFileCatalog* resourceSet, TPlayerController* playerController, IEvent* hub,
                           TPawnManager* pawns)
    : resources(resourceSet), controller(playerController), appHub(hub), pawnManager(pawns) {}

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
    const std::int32_t endEvent = requests.front().endEvent;
    requests.erase(requests.begin());
    if (endEvent >= 0 && parent() != nullptr) {
        parent()->postEvent(endEvent);
    }
}
