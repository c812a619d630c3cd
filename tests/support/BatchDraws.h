#pragma once
// The immediate batchers' draws as the Direct3D stand-in recorded them.

#include <cstdint>
#include <vector>

#include "Platform/D3D11/D3D11.h"

namespace TestSupport {

// Registers the "2D00" and "3D00" pairs of the three vertex kinds (variants 0x1, 0x101, 0x10101).
void registerBatcherShaders();
// Registers a vertex and pixel shader of this pair with stand-in byte code.
void registerShaderPair(std::uint32_t code, std::uint32_t variant);

struct BatchDraw {
    UINT count;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    UINT stride;
    // What input slot 0 holds now: exact for the last draw (each draw rewrites the buffer).
    std::vector<std::uint8_t> vertices;
    std::uint64_t shaderKey; // of the bound vertex shader; 0 when none is registered
    D3D11DrawRecord::Contents constants0;
};

// Every recorded indexed draw, oldest first.
std::vector<BatchDraw> batchDraws(ID3D11DeviceContext* context);

// A plain or indexed draw with the vertices it read, from its vertex binding's offset.
struct VertexDraw {
    D3D11_PRIMITIVE_TOPOLOGY topology;
    UINT vertexCount; // indexed quad draws: four vertices per six indices
    UINT stride;
    std::vector<std::uint8_t> vertices;
    const D3D11DrawRecord* record;

    // Float i of vertex v.
    float at(UINT v, UINT i) const;
};

// The recorded plain and indexed draws from the first-th recorded draw on, oldest first; exact while the
// buffers were written in one frame (and still exist).
std::vector<VertexDraw> vertexDraws(ID3D11DeviceContext* context, std::size_t first = 0);

} // namespace TestSupport
