// Drawing one model instance of 50 meshes and 100 joints per frame on the stand-in device: the pose
// written, skinning, begin (palette and matrices), every node's material binding, constant upload and
// draw, end. Against it, in the same run, the floor of the same device work written by hand: one
// palette upload and 50 index-buffer binds and draws with the shaders already bound. Microseconds per
// whole-model draw and the ratio. Between frames the caches are flushed by streaming through 32 MiB, as
// a frame's other work would (not timed). One thread does all the work.
#include "bench/BenchChain.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/System/HashName.h"

namespace {

using TestSupport::Qmd2Writer;
using Xellib::ConstantEngine;

constexpr int kMeshes = 50;
constexpr int kJoints = 100;
constexpr int kTrianglesPerMesh = 200;
constexpr int kVertices = 2000;
constexpr std::uint32_t kMask = 0x10127;

constexpr std::uint32_t kCodes[] = {Xellib::shaderCode("BMA0"), Xellib::shaderCode("BMB0"),
                                    Xellib::shaderCode("BMC0"), Xellib::shaderCode("BMD0")};

std::vector<std::uint8_t> benchModel() {
    Qmd2Writer w;
    w.flags(0x0497);
    for (int v = 0; v < kVertices; ++v) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {static_cast<float>(v % 37), static_cast<float>(v % 11), 0.0f};
        vertex.indices = {static_cast<std::uint8_t>(v % kJoints), 0, 0, 0};
        w.vertex(vertex);
    }
    for (int j = 0; j < kJoints; ++j) {
        w.joint("joint" + std::to_string(j), {0.0f, 0.1f, 0.0f}, j == 0 ? -1 : (j - 1) / 2);
    }
    for (std::uint32_t code : kCodes) {
        w.material(code);
    }
    w.transform({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    for (int m = 0; m < kMeshes; ++m) {
        std::vector<std::uint32_t> indices;
        for (int t = 0; t < kTrianglesPerMesh * 3; ++t) {
            indices.push_back(static_cast<std::uint32_t>((m * 31 + t) % kVertices));
        }
        w.mesh(indices);
        w.node(1, 0,
               {Qmd2Writer::attach(2, static_cast<std::uint16_t>(m % 4)),
                Qmd2Writer::attach(3, static_cast<std::uint16_t>(m))});
    }
    return w.build();
}

struct Fixture {
    Fixture() {
        Xellib::setCurrentSwapChain(&chain);
        ConstantEngine* engine = ConstantEngine::getInstance();
        for (int i = 0; i < ConstantEngine::kBufferCount; ++i) {
            engine->buffer(i).initialize(ConstantEngine::kBufferSizes[i]);
        }
        Xellib::RenderState::getInstance()->initialize();
        slot0 = {{Xellib::hashName("ViewProject"), ConstantEngine::kMatrix, 1},
                 {Xellib::hashName("Local"), ConstantEngine::kMatrix, 1}};
        slot1 = {{Xellib::hashName("Bone"), ConstantEngine::kMatrixArray, 256}};
        slot2 = {{Xellib::hashName("Param"), ConstantEngine::kFloatArray, 32}};
        layout.slots[0] = {slot0.data(), 2};
        layout.slots[1] = {slot1.data(), 1};
        layout.slots[2] = {slot2.data(), 1};
        set.setInUse(true);
        // The model's entries come after the framework's tables, so each search walks a full table.
        Xellib::registerBuiltinModelShaders();
        for (std::uint32_t c : kCodes) {
            Xellib::Shader::getInstance()->createVertexShader(c, kMask, bytecode, sizeof bytecode, &layout);
            Xellib::Shader::getInstance()->createPixelShader(c, kMask, bytecode, sizeof bytecode);
            Xellib::registerModelShader(&set, c, 0x00FFFFFF, kMask, 5, {-1, -1, -1, -1});
        }
        image = benchModel();
        if (model.construct(image.data(), image.size(), nullptr, nullptr) != 1) {
            std::fprintf(stderr, "model not built\n");
        }
        instance.construct(&model, nullptr, -1);
        flush.resize(32u << 20);
    }

    void pose(int frame) {
        Xellib::Matrix44* poses = instance.getLocalPoses();
        for (int j = 0; j < kJoints; ++j) {
            Xellib::eulerToMatrix(poses[j],
                                  Xellib::Vector4{0.0f, 0.0f, 0.01f * static_cast<float>(frame + j), 0.0f});
        }
    }

    BenchChain chain;
    std::vector<Xellib::ConstantLayoutEntry> slot0, slot1, slot2;
    Xellib::ConstantLayout layout;
    std::uint8_t bytecode[16] = {'D', 'X', 'B', 'C'};
    Xellib::CQmd2Shader set;
    std::vector<std::uint8_t> image;
    Xellib::CQmd2 model;
    Xellib::CQmd2Instance instance;
    std::vector<char> flush;
};

double g_modelUs = 0.0;
double g_floorUs = 0.0;
double g_skinUs = 0.0;

template <typename Frame> void frames(benchmark::State& state, double& perFrame, Frame frame) {
    Fixture f;
    std::int64_t count = 0;
    double timed = 0.0;
    for (auto _ : state) {
        flushBetweenFrames(state, f.flush);
        const auto begin = std::chrono::steady_clock::now();
        ConstantEngine::getInstance()->markAllDirty();
        frame(f, static_cast<int>(count));
        timed += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        ++count;
    }
    perFrame = count > 0 ? timed / static_cast<double>(count) : 0.0;
    state.SetItemsProcessed(count);
}

void BM_DrawModelInstance(benchmark::State& state) {
    frames(state, g_modelUs, [](Fixture& f, int n) {
        f.pose(n);
        f.instance.update();
        f.instance.begin(nullptr);
        f.instance.drawNodes();
        f.instance.end(nullptr);
    });
}
BENCHMARK(BM_DrawModelInstance);

// Posing and skinning alone, the part of the draw that grows with the joints.
void BM_SkinOnly(benchmark::State& state) {
    frames(state, g_skinUs, [](Fixture& f, int n) {
        f.pose(n);
        f.instance.update();
        benchmark::DoNotOptimize(f.instance.getSkinPalette());
    });
}
BENCHMARK(BM_SkinOnly);

// The device work of the same draw by hand: the palette uploaded once, then per mesh its index buffer
// and the draw, with the first entry's shaders and the vertex buffer bound once.
void BM_DeviceFloor(benchmark::State& state) {
    frames(state, g_floorUs, [](Fixture& f, int n) {
        f.pose(n);
        ID3D11DeviceContext* c = f.chain.getContext();
        ConstantEngine* engine = ConstantEngine::getInstance();
        const Xellib::ModelShaderEntry* entry = Xellib::modelShaderEntry(Xellib::modelShaderCount() - 1);
        entry->vertexShader->bind();
        entry->pixelShader->bind();
        engine->set(ConstantEngine::kMatrixArray, Xellib::hashName("Bone"), f.instance.getLocalPoses(),
                    kJoints);
        engine->commit();
        for (int m = 0; m < kMeshes; ++m) {
            const Xellib::CQmd2::MeshEntry* mesh = f.model.getMeshEntry(m);
            c->IASetIndexBuffer(mesh->indexBuffer, DXGI_FORMAT_R16_UINT, 0);
            c->DrawIndexed(mesh->indexCount, 0, 0);
        }
    });
}
BENCHMARK(BM_DeviceFloor);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_modelUs > 0.0 && g_floorUs > 0.0) {
            std::printf(
                "model instance of %d meshes and %d joints: %.1f us per whole-model draw (skinning %.1f us); "
                "device floor of the same work by hand: %.1f us; ratio %.2f\n",
                kMeshes, kJoints, g_modelUs, g_skinUs, g_floorUs, g_modelUs / g_floorUs);
        }
    });
}
