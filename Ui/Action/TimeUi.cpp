/*
 * Turns a number of seconds into six digit pictures with matching shadows, and plays the "in"
 * animation forwards or backwards as a switch turns on or off. Each update compares the switch
 * with the stored shown byte, so an animation starts only on a change, and the digits are
 * refreshed only while the switch is on.
 */
#include "Ui/Action/TimeUi.h"

#include "Xellib/Source/System/HashName.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kPack = "time_count";
constexpr const char* kTimeDigitJoints[] = {"time_num_h0", "time_num_h1", "time_num_m0",
                                            "time_num_m1", "time_num_s0", "time_num_s1"};
constexpr const char* kShadowJoints[] = {"time_num_b_h0", "time_num_b_h1", "time_num_b_m0",
                                         "time_num_b_m1", "time_num_b_s0", "time_num_b_s1"};
const std::uint32_t kIn = Xellib::hashName("in");

} // namespace

void CTimeUi::registerClassNames() {
    CActUiBase::registerClassNames();
    registerClassName("CTimeUi");
}

void CTimeUi::Update(float step) {
    CActUiBase::update(step);
    if (GetGame() == nullptr) {
        return;
    }
    const std::uint8_t enabled = Flag("EnableLimitTime") ? 1 : 0;
    if (shown == 0 && enabled != 0) {
        PlayAnimHash(kIn);
        setRender(true, true);
    }
    if (shown != 0 && enabled == 0) {
        PlayAnimReverseHash(kIn);
    }
    shown = enabled;
    if (shown == 0) {
        // The element stays rendered with its last digits until the reversed "in" has ended;
        // hiding it at once would cut the animation off.
        if (IsEndAnim()) {
            setRender(false, true);
            ResetDisplay();
        }
        return;
    }
    SetTime(VarFloat("LimitTime"));
}

void CTimeUi::SetTime(float seconds) {
    // The limits come before the cast because converting NaN or an out-of-range float to an
    // integer is undefined.
    const float limited =
        std::isnan(seconds) ? 0.0f : std::fmin(std::fmax(seconds, 0.0f), float(kMaxSeconds));
    const std::int32_t t = static_cast<std::int32_t>(limited);
    const std::int32_t minutes = t / 60 % 60;
    const std::int32_t secs = t % 60;
    // For 3725.9 seconds t is 3725, which gives 0 1, 0 2 and 0 5. The first digit needs no modulo
    // because 359999 / 36000 is 9.
    const std::int32_t digits[6] = {t / 36000,    t / 3600 % 10, minutes / 10,
                                    minutes % 10, secs / 10,     secs % 10};
    for (int i = 0; i < 6; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "ui_action_time_num_%d", digits[i]);
        ChangeTexture(kTimeDigitJoints[i], PackTexture(kPack, name), 0);
        std::snprintf(name, sizeof name, "ui_action_time_num_b_%d", digits[i]);
        ChangeTexture(kShadowJoints[i], PackTexture(kPack, name), 0);
    }
}
