// The frame both model benchmarks draw: the stand-in device with the body's shader, the engine memory,
// the component manager with every engine layer, a camera on layer 1 and one skinned body model.
#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/support/ModelGraphics.h"

#include "bench/EngineFrame.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace SkinnedBody {

constexpr int kJoints = 40;
constexpr int kMeshes = 4;
constexpr int kVertices = 400;
constexpr int kTrianglesPerMesh = 100;
constexpr std::uint32_t kSkinMask = 0x10127;

inline std::string jointName(int j) {
    return j == 0 ? "ido" : "joint" + std::to_string(j);
}

// A chain of joints, its vertices spread over them, four meshes of one material.
inline std::vector<std::uint8_t> bodyImage() {
    using TestSupport::Qmd2Writer;
    Qmd2Writer w;
    w.flags(0x0497);
    for (int v = 0; v < kVertices; ++v) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {static_cast<float>(v % 7) * 0.1f, static_cast<float>(v % 13) * 0.1f, 0.0f};
        vertex.indices = {static_cast<std::uint8_t>(v % kJoints), 0, 0, 0};
        w.vertex(vertex);
    }
    for (int j = 0; j < kJoints; ++j) {
        w.joint(jointName(j), {0.0f, j == 0 ? 0.0f : 0.05f, 0.0f}, j - 1);
    }
    w.material(Qmd2Writer::code("BNA0"));
    for (int m = 0; m < kMeshes; ++m) {
        std::vector<std::uint32_t> indices;
        for (int t = 0; t < kTrianglesPerMesh * 3; ++t) {
            indices.push_back(static_cast<std::uint32_t>((m * 97 + t) % kVertices));
        }
        w.mesh(indices);
        w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, static_cast<std::uint16_t>(m))});
    }
    w.bounds({-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f});
    return w.build();
}

// Set up at construction; a benchmark's scene calls release() in its own destructor, while what its
// components reach (event hubs, motions) still lives.
struct Stage {
    PhaseFramework framework;
    TestSupport::ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    std::vector<unsigned char> arena;
    XelEngine::EngineMemory memory;
    XelEngine::ComponentManager manager;
    Xellib::Camera camera;
    std::vector<std::uint8_t> bodyBytes = bodyImage();
    Xellib::CQmd2 body;
    std::vector<XelEngine::GameObject*> roots;

    Stage() {
        gpu.context()->setRecording(false);
        set.setInUse(true);
        gpu.shaders(Xellib::shaderCode("BNA0"), kSkinMask);
        Xellib::registerModelShader(&set, Xellib::shaderCode("BNA0"), ~0u, kSkinMask, 0, {-1, -1, -1, -1});
        arena.resize(96u << 20);
        memory.setCpuArena(arena.data(), static_cast<std::uint32_t>(arena.size()));
        XelEngine::setEngineMemory(&memory);
        XelEngine::setComponentManager(&manager);
        manager.setDrawLayers({0, 6, 7, 8, 1, 2, 9, 3, 4, 11, 12});
        camera.update(1.0f);
        manager.setLayerCamera(&camera, 1, true);
        if (body.construct(bodyBytes.data(), bodyBytes.size(), nullptr, nullptr) != 1) {
            std::fprintf(stderr, "model not built\n");
        }
    }

    // A root at grid place i in front of the camera, so every model is drawn, holding the component.
    XelEngine::GameObject* addRoot(int i, XelEngine::Component::ComponentBase* component) {
        XelEngine::GameObject* root = nullptr;
        XelEngine::createGameObject(&manager, root);
        root->setLocalPosition(
            {static_cast<float>(i % 20) * 0.6f - 6.0f, -1.0f, -static_cast<float>(i / 20) * 0.8f, 1.0f});
        root->attachChild(component);
        roots.push_back(root);
        return root;
    }

    void release() {
        manager.removeLayerCamera(&camera, 1, true);
        for (XelEngine::GameObject* root : roots) {
            manager.deleteComponent(root);
        }
        runEngineFrame(framework, manager, nullptr);
        XelEngine::setComponentManager(nullptr);
        XelEngine::setEngineMemory(nullptr);
    }
};

} // namespace SkinnedBody
