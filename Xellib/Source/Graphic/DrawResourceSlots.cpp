#include "Xellib/Source/Graphic/DrawResourceSlots.h"

#include <mutex>

namespace Xellib {

DrawResourceSlots* DrawResourceSlots::getInstance() {
    static std::once_flag once;
    static DrawResourceSlots* instance = nullptr;
    std::call_once(once, [] { instance = new DrawResourceSlots(); });
    return instance;
}

void DrawResourceSlots::releaseAll() {
    for (Slot& s : slots_) {
        if (s.handle != nullptr) {
            if (s.release != nullptr) {
                s.release(s.handle);
            }
            s.handle = nullptr;
        }
    }
}

} // namespace Xellib
