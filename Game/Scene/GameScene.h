#pragma once

#include "Game/Scene/SceneBase.h"

// The stage scene. Least form: holds its game context and return event and stays running.
class TGameScene : public CSceneTask {
public:
    using CSceneTask::CSceneTask;
};
