#include "Xellib/Source/Graphic/DrawResourceSlots.h"

namespace Xellib {

DrawResourceSlots* DrawResourceSlots::getInstance() {
    return &Xellib::Singleton<DrawResourceSlots>::instance();
}

void DrawResourceSlots::releaseAll() {
    for (Slot& s : _slots) {
        if (s.handle != nullptr) {
            if (s.release != nullptr) {
                s.release(s.handle);
            }
            s.handle = nullptr;
        }
    }
}

} // namespace Xellib
