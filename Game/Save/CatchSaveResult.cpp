#include "Game/Save/CatchSaveResult.h"

TCatchSaveResult::TCatchSaveResult(IEvent* hub) : _hub(hub) {
    if (hub == nullptr) {
        return;
    }
    hub->AddChild(&_binding);
    _binding.Bind(CHashWrap("ResultSaveData"), [this](void* data) {
        _code = data != nullptr ? *static_cast<const std::int32_t*>(data) : 0;
        _received = true;
        return true;
    });
}

TCatchSaveResult::~TCatchSaveResult() {
    _binding.RemoveAllHandlers();
    if (_hub != nullptr) {
        _hub->RemoveChild(&_binding);
    }
}

std::int32_t TCatchSaveResult::update() {
    if (!_received) {
        return Running;
    }
    if (parent() != nullptr) {
        parent()->postEvent(_code);
    }
    return Finished;
}
