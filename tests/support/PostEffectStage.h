#pragma once
// A stand-in device with every post-effect shader registered, so each full-screen pass shows up as a
// draw record that names its shader, its output, its inputs and the constants it saw.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "tests/support/GraphicsDevice.h"

namespace Xellib {
class ColorTarget;
class RenderTarget;
} // namespace Xellib

namespace TestSupport {

struct PostEffectPassRecord {
    std::string code; // four characters, "?" for an unknown shader
    ID3D11RenderTargetView* output = nullptr;
    ID3D11DepthStencilView* depth = nullptr;
    std::array<ID3D11ShaderResourceView*, 8> inputs{}; // pixel-stage slots 0 to 7
    std::vector<std::uint8_t> constants;               // slot 0 as packed for the draw
};

class PostEffectStage {
public:
    PostEffectStage();
    ~PostEffectStage();
    PostEffectStage(const PostEffectStage&) = delete;
    PostEffectStage& operator=(const PostEffectStage&) = delete;

    ID3D11DeviceContext* context() const { return _gpu.context(); }
    // The full-screen draws since the last clear.
    std::vector<PostEffectPassRecord> passes() const;
    std::vector<std::string> codes() const;
    void clear() const;

    // A named float4 constant (element 0 or 1 of "Weight") as the pass saw it.
    static std::array<float, 4> float4(const PostEffectPassRecord& pass, const char* name, int element = 0);

    static ID3D11RenderTargetView* view(const Xellib::ColorTarget* target);
    // The shader view a target is sampled through.
    static ID3D11ShaderResourceView* input(const Xellib::RenderTarget* target);

private:
    GraphicsDevice _gpu;
    std::map<const ID3D11PixelShader*, std::string> _codes;
};

} // namespace TestSupport
