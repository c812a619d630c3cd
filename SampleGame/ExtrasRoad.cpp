#include "SampleGame/ExtrasRoad.h"

#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"

namespace TestSupport {

std::string ExtrasRoad() {
    constexpr int P = kExtrasPauseAt;
    constexpr int V = kExtrasPreviewAt;
    constexpr int Q = kExtrasQuestAt;
    constexpr int G = kExtrasGalleryAt;
    return "# The first chapter by pad alone with the extras on the way: the pause's music screen hears a\n"
           "# track, then after the clear the quest screen, the gallery's viewers and its music page.\n"
           "0 -\n" +
           RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
           SampleCutsceneSkipScript(kRoadSkipCutsceneAt) +
           // The pause's grid: down and right to the music entry.
           RoadPush("Pad_Start", P) + RoadPush("Pad_L_Down", P + 40) + RoadPush("Pad_L_Right", P + 50) +
           RoadPush("Pad_R_Down", P + 60) +
           // The field's situation, its list, a preview, back out of the list and the screen.
           RoadPush("Pad_R_Down", V - 30) + RoadPush("Pad_R_Left", V) + RoadPush("Pad_R_Right", V + 60) +
           RoadPush("Pad_R_Right", V + 100) + RoadPush("Pad_R_Right", V + 160) +
           SampleFightScript(kRoadFightRounds, kRoadFightFrom + kExtrasShift) +
           RoadTaps("Pad_R_Right", kRoadResultFrom + kExtrasShift, Q - 120, 20) +
           // Down past the survival, the equipment and the practice entries onto the quest entry; the
           // first quest's description, answered; the next quest; out.
           RoadPush("Pad_L_Down", Q - 90) + RoadPush("Pad_L_Down", Q - 60) + RoadPush("Pad_L_Down", Q - 30) +
           RoadPush("Pad_L_Down", Q) + RoadPush("Pad_R_Down", Q + 20) + RoadPush("Pad_R_Down", Q + 100) +
           RoadPush("Pad_R_Down", Q + 140) + RoadPush("Pad_L_Right", Q + 180) +
           RoadPush("Pad_R_Right", Q + 220) +
           // The gallery: the first profile read, then the illustrations, the first and on to the next.
           RoadPush("Pad_L_Down", G) + RoadPush("Pad_R_Down", G + 20) + RoadPush("Pad_R_Down", G + 80) +
           RoadPush("Pad_R_Down", G + 120) + RoadPush("Pad_R_Right", G + 200) +
           RoadPush("Pad_R_Right", G + 240) + RoadPush("Pad_L_Down", G + 280) +
           RoadPush("Pad_R_Down", G + 300) + RoadPush("Pad_R_Down", G + 340) + RoadPush("Pad_R1", G + 400) +
           RoadPush("Pad_R_Right", G + 460) + RoadPush("Pad_R_Right", G + 500) +
           // The music page: its first track played from the list, the list left and then the gallery.
           RoadPush("Pad_L_Down", G + 540) + RoadPush("Pad_R_Down", G + 560) +
           RoadPush("Pad_R_Down", G + 600) + RoadPush("Pad_R_Right", G + 640) +
           RoadPush("Pad_R_Right", G + 680);
}

namespace {

// Through the notices and the title to the main menu, down onto the gallery, which opens on its first page
// by frame 1200.
std::string intoTheGallery(const char* what) {
    std::string text = std::string("# After the first chapter's clear: ") + what + "\n0 -\n" +
                       RoadTaps("Pad_R_Up", 10, 1000, 30);
    for (int down = 0; down < 5; ++down) {
        text += RoadPush("Pad_L_Down", 1020 + 20 * down);
    }
    return text + RoadPush("Pad_R_Down", 1140);
}

} // namespace

std::string GalleryOpenRoad() {
    return intoTheGallery("the gallery opened on its first page.");
}

std::string GalleryScrollRoad() {
    // Four pages down, the tips, and their list.
    std::string text = intoTheGallery("the gallery's tips list by the mouse, dragged to its end.") +
                       RoadPush("Pad_L_Down", 1220) + RoadPush("Pad_L_Down", 1240) +
                       RoadPush("Pad_L_Down", 1260) + RoadPush("Pad_L_Down", 1280) +
                       RoadPush("Pad_R_Down", 1320);
    // Onto the scroll bar's foot, held down there, let go; onto the last row; a click.
    text += "1400 - @1365,590\n1410 Mouse_Left\n1430 -\n1460 - @950,572\n1490 Mouse_Left\n1494 -\n";
    // Out of the tip, the list and the gallery.
    return text + RoadPush("Pad_R_Right", 1600) + RoadPush("Pad_R_Right", 1660) +
           RoadPush("Pad_R_Right", 1700);
}

std::string GalleryPagesRoad() {
    std::string text = intoTheGallery("the gallery's tutorial and tips pages, an entry of each read.");
    // Three pages down, the tutorials: their list, down onto the second (open from the start), read, back.
    text += RoadPush("Pad_L_Down", 1220) + RoadPush("Pad_L_Down", 1240) + RoadPush("Pad_L_Down", 1260) +
            RoadPush("Pad_R_Down", 1300) + RoadPush("Pad_L_Down", 1360) + RoadPush("Pad_R_Down", 1400) +
            RoadPush("Pad_R_Right", 1500) + RoadPush("Pad_R_Right", 1580);
    // One page down, the tips: their list, the first read, back out of the list and the gallery.
    text += RoadPush("Pad_L_Down", 1620) + RoadPush("Pad_R_Down", 1660) + RoadPush("Pad_R_Down", 1720) +
            RoadPush("Pad_R_Right", 1800) + RoadPush("Pad_R_Right", 1860) + RoadPush("Pad_R_Right", 1900);
    return text;
}

} // namespace TestSupport
