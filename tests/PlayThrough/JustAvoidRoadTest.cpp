// The duel played by pad alone after the first chapter's clear, with the heroine stepping while the
// duelists slash her: a step that catches a slash is a just avoid, which whooshes, widens the lens to the
// camera's own close-up and slows the world while it holds.
#include "SampleGame/MovesRoad.h"
#include "tests/PlayThrough/CloseUpLooker.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace Road;
using namespace TestSupport;

// From a fresh game by pad alone: the first chapter cleared, then the duel's road, its finish and the
// duelists closing in to slash her; meanwhile the dash button, pushed again and again, steps her. A step
// catches a slash: the whoosh plays, the lens she is drawn with widens to the close-up's on the frames
// after it, and holds there for the close-up's hold in slowed world time, ten times its length on screen,
// then comes back to its rest.
TEST(JustAvoidRoad, AStepThatCatchesASlashWhooshesAndZoomsInSlowMotion) {
    const ClearedGameFolder folder;
    ASSERT_TRUE(folder.cleared);
    const RunReport run = playInProcess(folder.root, kJustAvoidRoad, kJustAvoidTo + 160,
                                        {closeUpFigures(kJustAvoidFrom, "cam_whoosh_2")});
    expectACleanRun(run);
    expectTheCloseUp(run);
}

} // namespace
