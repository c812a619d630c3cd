#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/ModelGraphics.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ModelTest {

constexpr std::uint16_t kSkinFlags = 0x0497;
constexpr std::uint32_t kSkinMask = 0x10127;

// A skinned model: joints in a chain, each one unit along x from its parent; nodes without transform
// data, each drawing the one triangle with material "SKN0"; a box from (-1, -1, -1) to (1, 1, 1).
inline std::vector<std::uint8_t> modelImage(const std::vector<std::string>& joints, int nodes) {
    TestSupport::Qmd2Writer w;
    w.flags(kSkinFlags);
    for (int i = 0; i < 3; ++i) {
        w.vertex(TestSupport::Qmd2Writer::Vertex{});
    }
    for (std::size_t i = 0; i < joints.size(); ++i) {
        w.joint(joints[i], {i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}, static_cast<std::int32_t>(i) - 1);
    }
    w.material(TestSupport::Qmd2Writer::code("SKN0"));
    w.mesh({0, 1, 2});
    for (int n = 0; n < nodes; ++n) {
        w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, 0), TestSupport::Qmd2Writer::attach(3, 0)});
    }
    w.bounds({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    return w.build();
}

// An engine with a CPU arena and the stand-in device, the "SKN0" shader pair in the model shader table
// and the default camera (at z = 10, looking at the origin).
// Draws are told apart by their vertex shader code (ModelGraphics::shaderOf).
class ModelFixture : public EngineTest::ArenaFixture {
protected:
    void SetUp() override {
        ArenaFixture::SetUp();
        set.setInUse(true);
        // "SKN0" draws with "OUT0" in its second pass; "ALT0" stands for a layer's replacement.
        for (std::uint32_t code :
             {Xellib::shaderCode("SKN0"), Xellib::shaderCode("OUT0"), Xellib::shaderCode("ALT0")}) {
            gpu.shaders(code, kSkinMask);
        }
        const std::int32_t outline = Xellib::registerModelShader(&set, Xellib::shaderCode("OUT0"), ~0u,
                                                                 kSkinMask, 0, {-1, -1, -1, -1});
        Xellib::registerModelShader(&set, Xellib::shaderCode("ALT0"), ~0u, kSkinMask, 0, {-1, -1, -1, -1});
        Xellib::registerModelShader(&set, Xellib::shaderCode("SKN0"), ~0u, kSkinMask, 0,
                                    {-1, outline, -1, -1});
        camera.update(1.0f);
    }
    void TearDown() override {
        ArenaFixture::TearDown();
        models.clear();
    }

    XelEngine::Component::Model* model(const Xellib::Vector4& at = {0.0f, 0.0f, 0.0f, 1.0f}) {
        auto* component = XelEngine::createComponent<XelEngine::Component::Model>(false);
        component->setLocalPosition(at);
        created.push_back(component);
        return component;
    }
    // The test deletes the component itself.
    void forget(XelEngine::Component::ComponentBase* component) { std::erase(created, component); }
    Xellib::CQmd2* load(const std::vector<std::string>& joints, int nodes) {
        const std::vector<std::uint8_t> image = modelImage(joints, nodes);
        auto built = std::make_unique<Xellib::CQmd2>();
        EXPECT_EQ(built->construct(image.data(), image.size(), nullptr, nullptr), 1);
        models.push_back(std::move(built));
        return models.back().get();
    }

    TestSupport::ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    Xellib::Camera camera;
    std::vector<std::unique_ptr<Xellib::CQmd2>> models;
};

} // namespace ModelTest
