// The gallery's tips list played by the mouse alone after the first chapter's clear: the pointer drags the
// list's scroll bar to its end and clicks the last row, whose tip is read.
#include "SampleGame/ExtrasRoad.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/PlayThrough/GalleryLookers.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Road;
using namespace TestSupport;

// From a fresh game: the first chapter cleared by pad, then the gallery's tips list. Dragged by its bar the
// list shows its last six tips; the pointer over the last row and a click read the last tip.
TEST(GalleryScrollRoad, TheMouseDragsTheTipsListToItsEndAndReadsTheLastTip) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run =
        playInProcess(folder.root, kGalleryScrollRoad, kGalleryScrollEnd, {galleryStates()});
    expectACleanRun(run);
    EXPECT_TRUE(notesInOrder(run, {"gallery 10;", "gallery 9;", "gallery 10;", "gallery -1;"})) << run.raw;
    for (const char* text : {"Combos", "Tip 26", "Tip 31", "The last tip."}) {
        EXPECT_TRUE(drew(run, text)) << text << " " << ::testing::PrintToString(run.texts);
    }
}

} // namespace
