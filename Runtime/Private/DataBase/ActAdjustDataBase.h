#pragma once

#include "Runtime/Private/DataBase/ListDataBase.h"

namespace Xellib {
template <class T> class Singleton;
}

namespace XelEngine::Component::Action {

// The enumeration lists of the action events, shared by every action manager.
class ActAdjustListDataBase : public ListDataBase {
public:
    // Threads: any.
    static ActAdjustListDataBase* getInstance();
    virtual const char* getName() const { return "ActAdjustListDataBase"; }

private:
    friend class Xellib::Singleton<ActAdjustListDataBase>;
    ActAdjustListDataBase() = default;
};

} // namespace XelEngine::Component::Action
