#include "Runtime/Private/Demo/DemoDataBase.h"

#include "Xellib/Source/System/Singleton.h"

#include <algorithm>

namespace XelEngine {

DemoDataBase* DemoDataBase::getInstance() {
    return &Xellib::Singleton<DemoDataBase>::instance();
}

DemoDataBase* DemoDataBase::peek() {
    return Xellib::Singleton<DemoDataBase>::peek();
}

void DemoDataBase::registDemo(const std::string& name) {
    unregistDemo(name);
    _demos.push_back(name);
}

void DemoDataBase::unregistDemo(const std::string& name) {
    auto it = std::find(_demos.begin(), _demos.end(), name);
    if (it != _demos.end()) {
        _demos.erase(it);
    }
}

void initDemoDataBase() {
    DemoDataBase* base = DemoDataBase::getInstance();
    base->keepLimit = 2;
    while (base->demos().size() > static_cast<std::size_t>(base->keepLimit)) {
        base->unregistDemo(base->demos().front());
    }
}

} // namespace XelEngine
