#pragma once

#include <cstdint>

// Least form: the common tutorial viewer's page stepping over a tutorial's page count and its state
// (0 open, -1 closed); the pages, their texts and images come with the UI framework. Update thread.
class CTutorialViewer {
public:
    // The viewer of the common screen.
    static CTutorialViewer* GetCommon();

    // Opens the tutorial at its first page; with closeFromFirstPage 0 stepping back from the first page
    // closes the viewer too.
    static void Open(CTutorialViewer* viewer, std::int32_t tutorial, std::uint8_t closeFromFirstPage) {
        viewer->tutorial = tutorial;
        viewer->page = 0;
        viewer->closeSwitch = closeFromFirstPage;
        viewer->state = 0;
    }
    // The player goes on; from the last page the viewer closes.
    void Next() {
        if (state != 0) {
            return;
        }
        if (page + 1 >= pageCount) {
            state = -1;
        } else {
            ++page;
        }
    }
    // The player steps back; on the first page only switch 0 closes the viewer.
    void Back() {
        if (state != 0) {
            return;
        }
        if (page > 0) {
            --page;
        } else if (closeSwitch == 0) {
            state = -1;
        }
    }

    std::int32_t tutorial = -1;
    std::int32_t page = 0;
    std::int32_t pageCount = 1;
    std::uint8_t closeSwitch = 1;
    std::int32_t state = -1;
};
