#pragma once

#include "Xellib/Source/Graphic/RenderUtil.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The screen mesh's own hashes of its shader constants.
namespace ScreenMeshConstants {
extern const std::uint32_t ViewProject;
extern const std::uint32_t Local;
extern const std::uint32_t Color;
} // namespace ScreenMeshConstants

// The arena the screen meshes' vertex and index blocks come from: 6 MiB, every block a multiple of
// 16 KiB. A block a mesh lets go returns 1/6 s later, after the GPU is done with it.
// Created once by the application task (Update thread); blocks are taken on the drawing thread and
// returned on the Update thread, under the arena's own lock.
void CreateScreenMeshArena();
// With the application task, after every mesh is gone; blocks returned later are ignored.
void DestroyScreenMeshArena();
bool ScreenMeshArenaExists();
// Null when the arena does not exist or has no room.
void* AllocateScreenMeshBlock(std::size_t size);
// At once; nothing for null.
void FreeScreenMeshBlock(void* block);
// 1/6 s later through a timer task under the memory task; at once when there is no memory task.
void FreeScreenMeshBlockLater(void* block);

// A textured quad in normalised screen coordinates (-1 to 1), drawn with the identity camera: the
// blood on the screen, and the post-effect task's full-screen filter. The local matrix turns and
// scales the quad so that it keeps its shape on the reference screen.
// Build -> UpdateLocal -> Draw -> bind textures -> Submit, any number of frames.
// Threads: Build on any thread (the post-effect task builds on the Update thread); the rest on the
// drawing thread, except the destructor (whichever thread deletes the owner).
class CScreenMesh {
public:
    // Position, colour and texture coordinates.
    static constexpr std::uint32_t kVariant = 0x10101;
    struct Vertex {
        float position[3];
        float color[4];
        float uv[2];
    };

    CScreenMesh();
    CScreenMesh(const CScreenMesh&) = delete;
    CScreenMesh& operator=(const CScreenMesh&) = delete;
    virtual ~CScreenMesh();

    // Four white vertices (-1, 1), (1, 1), (-1, -1), (1, -1) taking the texture's corners in that order,
    // and the indices 0 to 3. Building again replaces the buffers. No room in the arena (or no arena)
    // sets the failed flag: the mesh then never draws.
    void Build();
    // The local matrix from position, scale, angle and the reference screen's two ratios.
    void UpdateLocal();
    // Blending on, depth off, the shader of the code, the constants "ViewProject" (identity), "Local"
    // and "Color", committed.
    void Draw();
    // The post-effect task's name for Draw.
    void Prepare() { Draw(); }
    // The quad as a triangle strip; nothing when failed or before Build.
    void Submit();
    // Releases both buffers; the arena blocks go back 1/6 s later.
    void ReleaseBuffers();

    std::uint32_t ShaderCode() const { return _shaderCode; }
    void SetShaderCode(std::uint32_t code) { _shaderCode = code; }
    bool Failed() const { return _failed; }

    std::array<float, 4> reference{1920.0f, 1080.0f, 1.7777778f, 0.5625f};
    std::array<float, 4> position{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> scale{1.0f, 1.0f, 0.0f, 0.0f};
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    float angle = 0.0f;
    Xellib::Matrix44 local = Xellib::Matrix44::identity();

protected:
    // Takes both arena blocks and creates both buffers with the vertices and the indices 0 .. count - 1;
    // false (failed flag set) when the arena has no room. Any thread.
    bool CreateBuffers(std::uint32_t vertexCount, const Vertex* vertices);
    // Rewrites the vertices into the vertex block and the buffer. Drawing thread.
    void WriteVertices(const Vertex* vertices);

    std::uint32_t _shaderCode;
    std::uint32_t _vertexCount = 0;
    Xellib::RenderUtil::Vertex _vertexBuffer;
    void* _vertexBlock = nullptr;
    Xellib::RenderUtil::Index _indexBuffer;
    void* _indexBlock = nullptr;
    bool _failed = false;
};

namespace Xellib {
class Texture;
}

// Draws the texture as one strip over four corners (three floats each; in order they take the texture's
// (0, 0), (1, 0), (0, 1) and (1, 1)), white, with the 2D batcher's "2D00" shader. The movie player shows
// its frames through it. Main (drawing) thread.
void DrawTexturedScreenQuad(const Xellib::Texture* texture, const float corners[4][3]);
