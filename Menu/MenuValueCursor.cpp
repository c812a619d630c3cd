#include "Menu/MenuValueCursor.h"
#include "Xellib/Source/System/Singleton.h"

namespace {

void ignoreChange(std::int32_t, void*) {}

MenuValueCursor g_storyModeCursor{0, 0, 2, MenuValueCursor::kWrap, &ignoreChange, nullptr};

} // namespace

void MenuValueCursor::StepBy(std::int32_t n) {
    // 64-bit so a large step cannot overflow.
    std::int64_t next = static_cast<std::int64_t>(value) + n;
    if (minimum == maximum) {
        next = minimum;
    } else if (mode == kWrap) {
        if (next < minimum) {
            next = maximum;
        } else if (next > maximum) {
            next = minimum;
        }
    } else {
        next = next < minimum ? minimum : (next > maximum ? maximum : next);
    }
    const auto changed = static_cast<std::int32_t>(next);
    if (changed == value) {
        return;
    }
    value = changed;
    if (onChange != nullptr) {
        onChange(value, context);
    }
}

MenuValueCursor& StoryModeCursor() {
    return g_storyModeCursor;
}

namespace {
void resetForTesting() {
    g_storyModeCursor = MenuValueCursor{0, 0, 2, MenuValueCursor::kWrap, &ignoreChange, nullptr};
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);
} // namespace
