#include "Game/Stage/Tutorial.h"

#include "Ui/TutorialViewer.h"

std::int32_t TTutorial::first() {
    if (CTutorialViewer* viewer = CTutorialViewer::GetCommon()) {
        viewer->Open(tutorial, closeFromFirstPage != 0);
    }
    return Running;
}

std::int32_t TTutorial::update() {
    // Without a common screen there is no viewer to wait for.
    if (const CTutorialViewer* viewer = CTutorialViewer::GetCommon();
        viewer != nullptr && viewer->state != -1) {
        return Running;
    }
    if (parent() != nullptr) {
        parent()->postEvent(resultEvent);
    }
    return Finished;
}

TTutorial* CreateTutorialTask(Xellib::Task* parent, std::int32_t resultEvent, std::int32_t tutorial,
                              std::uint8_t closeFromFirstPage) {
    auto* task = new TTutorial();
    task->resultEvent = resultEvent;
    task->tutorial = tutorial;
    task->closeFromFirstPage = closeFromFirstPage;
    task->created = 1;
    if (parent != nullptr) {
        parent->appendChild(task);
    }
    return task;
}
