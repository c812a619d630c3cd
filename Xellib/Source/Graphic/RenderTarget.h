#pragma once

#include <cstdint>

namespace Xellib {

// A surface the frame is drawn into. Drawing thread only.
class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    virtual ~RenderTarget();
    virtual const char* getClassName() const;
    virtual void setFormat(std::uint32_t code);
    // Records the size and forgets (does not release) the device objects.
    virtual void setSize(std::uint32_t width, std::uint32_t height);
    virtual void release();
    // Creates the texture and views at the recorded size; a negative result when that failed.
    virtual std::int32_t create();
    virtual void resize(std::uint32_t width, std::uint32_t height);
};

} // namespace Xellib
