/*
 * Defines the task base's destructor out of line; it adds no cleanup.
 */
#include "Xellib/Source/System/CTask.h"

CTask::~CTask() = default;
