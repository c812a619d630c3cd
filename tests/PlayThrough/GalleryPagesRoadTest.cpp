// The gallery's tutorial and tips pages played by pad alone after the first chapter's clear: the tutorial
// a new game has open is read in the tutorial viewer, and the first tip in the text viewer.
#include "SampleGame/ExtrasRoad.h"
#include "tests/PlayThrough/GalleryLookers.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Road;
using namespace TestSupport;

// From a fresh game by pad alone: the first chapter cleared, then the gallery. Its tutorial page lists the
// tutorials (the second open, the first locked) and shows the open one in the tutorial viewer; its tips
// page lists every tip and reads the first in the text viewer.
TEST(GalleryPagesRoad, TheTutorialAndTipsPagesShowTheirEntries) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, kGalleryPagesRoad, kGalleryPagesEnd, {galleryStates()});
    expectACleanRun(run);
    EXPECT_TRUE(notesInOrder(run, {"gallery 1;", "gallery 8;", "gallery 7;", "gallery 8;", "gallery 1;",
                                   "gallery 10;", "gallery 9;", "gallery 10;", "gallery 1;", "gallery -1;"}))
        << run.raw;
    for (const char* text : {"Tutorials", "tutorial 2", "???", "Move with the stick and strike.", "Tips",
                             "Combos", "Chain your slashes."}) {
        EXPECT_TRUE(drew(run, text)) << text << " " << ::testing::PrintToString(run.texts);
    }
}

} // namespace
