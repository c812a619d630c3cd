#pragma once

#include <cstdint>

namespace Xellib {

// Rewrites the shader code and attribute mask a model instance's materials are drawn with (a draw
// layer's override). The shared default changes nothing. Drawing thread.
class OverwriteShader {
public:
    OverwriteShader() = default;
    OverwriteShader(const OverwriteShader&) = delete;
    OverwriteShader& operator=(const OverwriteShader&) = delete;
    virtual ~OverwriteShader();
    virtual void rewrite(std::uint32_t& code, std::uint32_t& attributeMask) const;

    // The process-wide default; any thread may ask for it.
    static OverwriteShader* sharedDefault();
};

} // namespace Xellib
