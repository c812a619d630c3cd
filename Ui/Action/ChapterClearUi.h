#pragma once

#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// The chapter-clear logo (HUD widget 92). Least form: Start stores the clear type, sets the playing
// byte, plays "oneshot" and shows the logo; its update clears the byte and hides the logo once
// "oneshot" has ended (at once without that animation). The chapter texts and logo textures come with
// the remaining HUD parts. Update thread.
class CChapterClearUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CChapterClearUi"; }
    void update(float step) override;
    void OnInit() override;

    // Clear type 0, 1 or 2.
    void Start(std::int32_t type);

    std::uint8_t playing = 0;
    std::int32_t logoType = -1;
};
