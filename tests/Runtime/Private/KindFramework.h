#pragma once

#include "Xellib/Source/System/Framework.h"

namespace EngineTest {

// A framework that answers the frame-thread kind each test thread declares for itself (1 update,
// 2 draw side, 3 sync).
class KindFramework : public Xellib::Framework {
public:
    KindFramework() { setInstance(this); }
    ~KindFramework() override { setInstance(nullptr); }
    void start(Xellib::Task*) override {}
    void finish() override {}
    void frame() override {}
    bool isQuitRequested() override { return false; }
    int currentThreadKind() const override { return t_kind; }
    static inline thread_local int t_kind = 0;
};

} // namespace EngineTest
