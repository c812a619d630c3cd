#pragma once

#include <cstdint>

namespace Xellib {

// Draws the post-effect layers. Main thread only.
class PostEffectRenderer {
public:
    static PostEffectRenderer* getInstance();

    virtual ~PostEffectRenderer();
    virtual const char* getClassName() const { return "PostEffectRenderer"; }

    void createBuffers();
    void release();

    bool hasBuffers() const { return hasBuffers_; }

private:
    PostEffectRenderer() = default;

    bool hasBuffers_ = false;
};

} // namespace Xellib
