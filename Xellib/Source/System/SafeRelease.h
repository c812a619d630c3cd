#pragma once

namespace Xellib {

// Drops one reference of a reference-counted platform object and forgets it; null is left alone.
template <typename T> void safeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

} // namespace Xellib
