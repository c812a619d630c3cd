#pragma once

#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// Post-effect and lighting parameters shared by the drawing code. Main thread only.
class RenderParameters {
public:
    static RenderParameters* getInstance();
    RenderParameters(const RenderParameters&) = delete;
    RenderParameters& operator=(const RenderParameters&) = delete;

    virtual ~RenderParameters();
    virtual const char* getClassName() const { return "RenderParameters"; }

    // Back to the start-up defaults.
    void reset();

    std::uint32_t resetCount() const { return _resetCount; }

private:
    friend class Xellib::Singleton<RenderParameters>;
    RenderParameters() = default;

    std::uint32_t _resetCount = 0;
};

} // namespace Xellib
