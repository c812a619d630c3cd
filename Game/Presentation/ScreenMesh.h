#pragma once

#include <cstdint>

class ID3D11Buffer;

// The screen-blood mesh's own hashes of its shader constants.
namespace ScreenMeshConstants {
extern const std::uint32_t ViewProject;
extern const std::uint32_t Local;
extern const std::uint32_t Color;
} // namespace ScreenMeshConstants

// A full-screen quad drawn with a shader of the caller's choice (screen filters).
// Built -> Prepare -> Submit, any number of frames -> destruction releases the buffers.
// Threads: main (drawing) thread only.
class CScreenMesh {
public:
    // Position and texture coordinate.
    static constexpr std::uint32_t kVariant = 0x10001;

    CScreenMesh() = default;
    CScreenMesh(const CScreenMesh&) = delete;
    CScreenMesh& operator=(const CScreenMesh&) = delete;
    ~CScreenMesh();

    // Four vertices (-1, 1), (1, 1), (-1, -1), (1, -1) with texture coordinates (0, 0) to (1, 1), and the
    // indices 0 to 3. Building again replaces the buffers.
    void Build();
    // Full-screen state (no culling, blending or depth), the shader of the code, and the constants
    // "ViewProject" and "Local" (identity) and "Color" (white).
    void Prepare();
    // The quad as a triangle strip; nothing before Build.
    void Submit();

    std::uint32_t ShaderCode() const { return _shaderCode; }
    void SetShaderCode(std::uint32_t code) { _shaderCode = code; }

private:
    void Release();

    std::uint32_t _shaderCode = 0;
    ID3D11Buffer* _vertexBuffer = nullptr;
    ID3D11Buffer* _indexBuffer = nullptr;
};

namespace Xellib {
class Texture;
}

// Draws the texture as one strip over four corners (three floats each; in order they take the texture's
// (0, 0), (1, 0), (0, 1) and (1, 1)), white, with the 2D batcher's "2D00" shader. The movie player shows
// its frames through it. Main (drawing) thread.
void DrawTexturedScreenQuad(const Xellib::Texture* texture, const float corners[4][3]);
