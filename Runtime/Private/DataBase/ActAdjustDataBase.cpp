#include "Runtime/Private/DataBase/ActAdjustDataBase.h"

#include "Xellib/Source/System/Singleton.h"

namespace XelEngine::Component::Action {

ActAdjustListDataBase* ActAdjustListDataBase::getInstance() {
    return &Xellib::Singleton<ActAdjustListDataBase>::instance();
}

} // namespace XelEngine::Component::Action
