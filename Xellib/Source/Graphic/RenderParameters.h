#pragma once

#include <cstdint>

namespace Xellib {

// Post-effect and lighting parameters shared by the drawing code. Main thread only.
class RenderParameters {
public:
    static RenderParameters* getInstance();

    virtual ~RenderParameters();
    virtual const char* getClassName() const { return "RenderParameters"; }

    // Back to the start-up defaults.
    void reset();

    std::uint32_t resetCount() const { return resetCount_; }

private:
    RenderParameters() = default;

    std::uint32_t resetCount_ = 0;
};

} // namespace Xellib
