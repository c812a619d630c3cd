#pragma once

#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// Draws the post-effect layers. Main thread only.
// Least form: records whether its buffers exist; it draws nothing yet.
class PostEffectRenderer {
public:
    static PostEffectRenderer* getInstance();
    PostEffectRenderer(const PostEffectRenderer&) = delete;
    PostEffectRenderer& operator=(const PostEffectRenderer&) = delete;

    virtual ~PostEffectRenderer();
    virtual const char* getClassName() const { return "PostEffectRenderer"; }

    void createBuffers();
    void release();

    bool hasBuffers() const { return _hasBuffers; }

private:
    friend class Xellib::Singleton<PostEffectRenderer>;
    PostEffectRenderer() = default;

    bool _hasBuffers = false;
};

} // namespace Xellib
