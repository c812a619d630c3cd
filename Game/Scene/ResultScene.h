#pragma once

#include "Game/Scene/SceneBase.h"

// The result scene. Least form: holds its game context and return event and stays running.
class TResultScene : public CSceneTask {
public:
    using CSceneTask::CSceneTask;
};
