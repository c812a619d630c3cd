#pragma once
// The extras road: the first chapter's road with, on the way, the pause's music screen (a track heard
// before it is chosen), and after the clear the main menu's quest screen and the gallery: a profile, two
// illustrations and a track of its music page.

#include <string>

namespace TestSupport {

inline constexpr const char* kExtrasRoad = "roads/extras.txt";
// Start opens the pause before the fight; the grid's music entry, the field's list, a track previewed.
inline constexpr int kExtrasPauseAt = 1320;
inline constexpr int kExtrasPreviewAt = kExtrasPauseAt + 150;
// The fight, and the result, come later by the time in the pause.
inline constexpr int kExtrasShift = 360;
inline constexpr int kExtrasQuestAt = 2600 + kExtrasShift;
inline constexpr int kExtrasGalleryAt = kExtrasQuestAt + 300;
inline constexpr int kExtrasEnd = kExtrasGalleryAt + 760;

std::string ExtrasRoad();

// After the first chapter's clear: the main menu's gallery opened on its first page and looked at.
inline constexpr const char* kGalleryOpenRoad = "roads/gallery-open.txt";
inline constexpr int kGalleryOpenEnd = 1260;
std::string GalleryOpenRoad();

// After the first chapter's clear: the main menu's gallery, its tutorial page (the tutorial a new game has
// open, read in the tutorial viewer) and its tips page (the first tip read), then back to the menu.
inline constexpr const char* kGalleryPagesRoad = "roads/gallery-pages.txt";
inline constexpr int kGalleryPagesEnd = 2000;
std::string GalleryPagesRoad();

// After the first chapter's clear: the gallery's tips list by the mouse. The pointer drags the list's scroll
// bar (the common window's area 232) to its end, moves onto the last row and clicks it: the last tip is
// read. The pointer's places are client-area pixels of the 1920 x 1080 window.
inline constexpr const char* kGalleryScrollRoad = "roads/gallery-scroll.txt";
inline constexpr int kGalleryScrollEnd = 1800;
inline constexpr int kTipCount = 31;
std::string GalleryScrollRoad();

} // namespace TestSupport
