#pragma once

#include "Common/SystemSound.h"
#include "Ui/ScriptUi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// What the common widgets ask of their elements. A widget of a screen that was never built has no
// elements: it then shows nothing, plays nothing, and its animations count as ended, so an opener that
// waits on it moves on. Update thread.
namespace UiWidget {

// Logical buttons of the pad view.
inline constexpr std::uint32_t kUp = 1u << 0;
inline constexpr std::uint32_t kRight = 1u << 1;
inline constexpr std::uint32_t kDown = 1u << 2;
inline constexpr std::uint32_t kLeft = 1u << 3;
inline constexpr std::uint32_t kCancel = 1u << 4;
inline constexpr std::uint32_t kSquare = 1u << 6;
inline constexpr std::uint32_t kDecide = 1u << 7;
inline constexpr std::uint32_t kR1 = 1u << 8;
inline constexpr std::uint32_t kL1 = 1u << 9;

inline void Show(CUiBase* element, bool subtree = true) {
    if (element != nullptr) {
        element->setRender(true, subtree);
    }
}
inline void Hide(CUiBase* element, bool subtree = true) {
    if (element != nullptr) {
        element->setRender(false, subtree);
    }
}
inline void Play(CUiBase* element, const char* animation) {
    if (element != nullptr) {
        element->PlayAnim(animation);
    }
}
inline bool IsCurrent(const CUiBase* element, const char* animation) {
    return element != nullptr && element->IsCurrentAnim(animation);
}
inline bool IsEnded(const CUiBase* element) {
    return element == nullptr || element->IsEndAnim();
}
// The animation is the current one and has ended; a missing element has ended any animation.
inline bool HasEnded(const CUiBase* element, const char* animation) {
    return element == nullptr || (element->IsCurrentAnim(animation) && element->IsEndAnim());
}
inline bool IsRendered(const CUiBase* element) {
    return element != nullptr && element->isRendered();
}
inline void AssignText(CUiBase* element, const char* text, std::int32_t slot) {
    if (element != nullptr) {
        element->AssignText(text, slot);
    }
}
inline void SetJointVisible(CUiBase* element, const char* joint, bool visible) {
    if (element != nullptr) {
        element->SetJointVisible(joint, visible ? 1 : 0);
    }
}
// A text slot's scale in x and y.
inline void SetTextScale(CUiBase* element, std::int32_t slot, float scale) {
    if (element != nullptr) {
        CUiFontInfo::FONT_INFO& info = element->GetFontInfo().GetSlot(slot);
        info.scale[0] = scale;
        info.scale[1] = scale;
    }
}
inline void SetTextFollowsJointScale(CUiBase* element, std::int32_t slot) {
    if (element != nullptr) {
        element->GetFontInfo().GetSlot(slot).scaleWithJoint = 1;
    }
}
inline void PlaySystemSound(const char* name) {
    if (CSystemSound* sound = CSystemSound::GetGlobal()) {
        sound->PlaySe(name);
    }
}
// Copies at most capacity - 1 bytes and terminates; a null source copies as the empty text.
inline void CopyText(char* destination, std::size_t capacity, const char* source) {
    if (capacity == 0) {
        return;
    }
    const char* text = source != nullptr ? source : "";
    std::size_t length = std::strlen(text);
    if (length >= capacity) {
        length = capacity - 1;
    }
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

} // namespace UiWidget
