#pragma once

#include "Game/Scene/SceneBase.h"

// The menu scene. Least form: holds its game context and return event and stays running.
class TMenuScene : public CSceneTask {
public:
    using CSceneTask::CSceneTask;
};
