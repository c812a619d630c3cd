#include "Ui/UiHitArea.h"

#include "Xellib/Source/System/Singleton.h"

#include <map>
#include <utility>

namespace {

struct DragTable {
    std::map<std::int32_t, std::pair<float, float>> drags;
};

std::map<std::int32_t, std::pair<float, float>>& drags() {
    return Xellib::Singleton<DragTable>::instance().drags;
}

} // namespace

void CUiHitArea::HitTestMouse(float& x, float& y) const {
    const auto found = drags().find(_area);
    x = found != drags().end() ? found->second.first : 0.0f;
    y = found != drags().end() ? found->second.second : 0.0f;
}

void CUiHitArea::SetDrag(std::int32_t area, float x, float y) {
    drags()[area] = {x, y};
}

void CUiHitArea::ClearDrags() {
    drags().clear();
}
