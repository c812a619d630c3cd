#pragma once
// Effects drawn through the effect draw pass onto the recording device: one effect of one unit whose
// emitter draws its chain of draw records; the draws are read back with their vertices and constants.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/ModelGraphics.h"

namespace FxDrawTest {

using TestSupport::Fx00Writer;
using TestSupport::VertexDraw;
using XelEngine::EffectManager;
using XelEngine::EffectPlay;
using XelEngine::EffectPlayRequest;

// The shader a draw ran, as its four characters.
inline std::string codeOf(const VertexDraw& d) {
    const std::uint32_t code = TestSupport::ModelGraphics::shaderOf(*d.record).first;
    return std::string(reinterpret_cast<const char*>(&code), 4);
}

// Element i of the "Param" block a draw saw.
inline float paramOf(const VertexDraw& d, int i) {
    return TestSupport::ModelGraphics::constants(*d.record, 2, static_cast<std::size_t>(i) * 4, 1)[0];
}

// The "Local" matrix a draw saw (row-major, as the effect matrices are stored).
inline Xellib::Matrix44 localOf(const VertexDraw& d) {
    Xellib::Matrix44 m;
    const std::vector<float> f = TestSupport::ModelGraphics::constants(*d.record, 0, 64, 16);
    std::memcpy(static_cast<void*>(&m), f.data(), sizeof m);
    return m;
}

class FxDrawFixture : public EngineTest::ArenaFixture {
protected:
    void SetUp() override {
        ArenaFixture::SetUp();
        for (std::int32_t entry : {0, 1, 2, 4, 6, 8, 9}) {
            const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(entry);
            gpu.shaders(pair.code, pair.variant);
        }
        // Sprites without corner offsets, and strips with one UV.
        gpu.shaders(Xellib::shaderCode("fxbb"), 0x10101);
        begin();
    }
    void TearDown() override {
        manager->clearLayerCamera(2);
        handles.clear();
        EffectManager::getInstance()->unregisterAll();
        ArenaFixture::TearDown();
    }

    // A fresh description: a still particle at the origin per emission living 100 s at scale 1, eight
    // slots.
    void begin() {
        writer = Fx00Writer();
        particle = Fx00Writer::particle();
        particle.lifeLo = particle.lifeHi = 100.0f;
        const Fx::fxCurve one = constant(1.0f);
        for (Fx::fxCurve& c : particle.scale) {
            c = one;
        }
        particle.damping = one;
        node = Fx00Writer::node(0, 0);
    }
    Fx::fxCurve constant(float value) { return Fx00Writer::curve(writer.keys({{0.0f, value}}), 1); }
    Fx::fxCurve ramp(float from, float to) {
        return Fx00Writer::curve(writer.keys({{0.0f, from}, {1.0f, to}}), 2);
    }
    void velocity(Fx::Vector3f v) { node.shapeVectors[2] = node.shapeVectors[3] = v; }

    // Registers the described effect as "spark"; draw records without colour curves are white and
    // opaque. Starts the next description.
    void registerEffect(std::vector<Fx::DrawRecord> chain, const std::vector<std::uint8_t>* models = nullptr,
                        const std::vector<std::uint8_t>* textures = nullptr) {
        const Fx::fxCurve one = constant(1.0f);
        writer.add(particle);
        for (Fx::DrawRecord& draw : chain) {
            for (int c = 0; c < 4; ++c) {
                if (draw.curves[c].count == 0) {
                    draw.curves[c] = one;
                }
            }
            writer.add(draw);
        }
        writer.add(node);
        writer.effect("spark", {Fx00Writer::unit(0)});
        images.push_back(std::make_unique<std::vector<std::uint8_t>>(writer.build()));
        XelEngine::EffectData data;
        data.image = images.back()->data();
        data.size = static_cast<std::uint32_t>(images.back()->size());
        if (models != nullptr) {
            data.modelPack = models->data();
            data.modelPackSize = static_cast<std::uint32_t>(models->size());
        }
        if (textures != nullptr) {
            data.texturePack = textures->data();
            data.texturePackSize = static_cast<std::uint32_t>(textures->size());
        }
        EffectManager::getInstance()->registerEffectData(data, "test");
        begin();
    }
    void registerEffect(const Fx::DrawRecord& draw) { registerEffect(std::vector<Fx::DrawRecord>{draw}); }
    // Stops what plays and forgets every registered effect.
    void clearEffects() {
        handles.clear();
        EffectManager::getInstance()->unregisterAll();
    }
    void replaceEffect(const Fx::DrawRecord& draw) {
        clearEffects();
        registerEffect(draw);
    }

    // Looks from eye toward target for the effect layer.
    void look(const Xellib::Vector4& eye, const Xellib::Vector4& target) {
        camera.setPosition(eye);
        camera.setTarget(target);
        camera.buildView();
        camera.buildProjection();
        manager->setLayerCamera(&camera, 2, false);
    }

    // Plays the effect at height, advances it updates times by step and draws it in the effect layer.
    void playAndDraw(float height = 0.0f, int updates = 1, float step = 1.0f) {
        handles.push_back(std::make_unique<EffectPlay>());
        EffectPlayRequest request;
        request.name = "spark";
        request.matrix.m[1][3] = height;
        EffectManager::getInstance()->play(request, *handles.back());
        for (int i = 0; i < updates; ++i) {
            handles.back()->update(step);
        }
        drawAgain();
    }
    // Draws the playing effect once more in a new frame.
    void drawAgain() {
        manager->runDrawCallbacks(2, false);
        firstDraw = gpu.draws().size();
        handles.back()->queueDraw();
        manager->runDrawCallbacks(2, true);
    }
    Fx::fxEmitterBase& emitter() const { return *handles.back()->state().instance->unitEmitter(0); }
    unsigned alive() const {
        const Fx::fxEmitterBase& e = emitter();
        unsigned n = 0;
        for (int i = 0; i < e.capacity(); ++i) {
            n += e.particles[i].alive != Fx::fxCoreBase::kFree ? 1u : 0u;
        }
        return n;
    }
    // The draws of the last frame drawn.
    std::vector<VertexDraw> draws() const { return TestSupport::vertexDraws(gpu.context(), firstDraw); }

    TestSupport::ModelGraphics gpu;
    Xellib::Camera camera;
    Fx00Writer writer;
    Fx::ParticleRecord particle{};
    Fx::EmitterNode node{};
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> images;
    std::vector<std::unique_ptr<EffectPlay>> handles;
    std::size_t firstDraw = 0;
};

} // namespace FxDrawTest
