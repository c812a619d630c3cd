#pragma once
// What the gallery roads look at: the gallery's page as it changes, and whether a text was drawn.
#include "Game/Scene/MenuScene.h"
#include "Menu/Gallery/GalleryMenu.h"
#include "Menu/MainMenuUiCtrl.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Road {

// Notes each change of the gallery's state. Read, never written.
inline Looker galleryStates() {
    auto last = std::make_shared<int>(-1);
    return [last](const Look& look) {
        auto* menu = findTask<TMenuScene>(look.scene);
        if (menu == nullptr) {
            return;
        }
        const int state = menu->GetMainMenu().galleryPage.state;
        if (state != *last) {
            *last = state;
            look.note("gallery " + std::to_string(state) + ";");
        }
    };
}

inline bool drew(const RunReport& run, const std::string& text) {
    return std::find(run.texts.begin(), run.texts.end(), text) != run.texts.end();
}

} // namespace Road
