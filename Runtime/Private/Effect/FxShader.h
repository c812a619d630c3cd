#pragma once
// The effect system's shader inputs: its own copy of every value it feeds the named shader constants,
// uploaded only when changed; the accessor that carries the shader pair and texture stages of a draw; and
// the effect shader tables. Main thread only (the effect draw pass); no locks.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Xellib/Source/System/VectorMath.h"

namespace Xellib {
class Texture;
template <class T> class Singleton;
} // namespace Xellib

namespace Fx {

struct DrawRecord;

struct ShaderPair {
    std::uint32_t code = 0;
    std::uint32_t variant = 0;
};

// A texture stage: the container and the number of its texture; a negative number binds nothing.
struct TextureStage {
    const Xellib::Texture* texture = nullptr;
    std::int32_t number = -1;
};

class fxShaderDx11 {
public:
    enum Dirty : std::uint32_t { kMatrices = 1, kLights = 2, kParams = 4, kTexture = 8, kAll = 255 };
    static constexpr int kFixedCount = 17;

    static fxShaderDx11* getInstance();
    fxShaderDx11(const fxShaderDx11&) = delete;
    fxShaderDx11& operator=(const fxShaderDx11&) = delete;
    virtual ~fxShaderDx11();

    // Defaults, a clean dirty word, then the numbered lists "fc.." and "bc.." from the shader registry.
    void initialize();
    void markAllDirty() {
        _dirty = kAll;
        _matricesToUpload = kEveryMatrix;
    }
    // Uploads what is dirty to the constant engine and commits it.
    void commit();
    bool isDirty() const { return _dirty != 0; }
    std::uint32_t dirtyWord() const { return _dirty; }

    static ShaderPair fixedEntry(std::int32_t index);
    // Entries of the numbered lists; nullptr past the end.
    const ShaderPair* listBEntry(std::int32_t index) const;
    const ShaderPair* listFEntry(std::int32_t index) const;
    std::size_t listBSize() const { return _listB.size(); }
    std::size_t listFSize() const { return _listF.size(); }

    void setView(const Xellib::Matrix44& m) { setMatrix(_view, m, kViewMatrix); }
    void setProject(const Xellib::Matrix44& m) { setMatrix(_project, m, kProjectMatrix); }
    void setEye(const Xellib::Vector4& v) { setValue(_eye, v, kMatrices); }
    void setLocal(const Xellib::Matrix44& m) { setMatrix(_local, m, kLocalMatrix); }
    // A Local whose inverse the caller made from its parts: no general inverse is worked out for it.
    void setLocal(const Xellib::Matrix44& m, const Xellib::Matrix44& inverse) {
        if (setValue(_local, m, kMatrices)) {
            _localInverse = inverse;
            _matricesToUpload |= kLocalMatrix;
            _staleDerived &= ~static_cast<std::uint32_t>(kLocalMatrix);
        }
    }
    void setLightDirection(const Xellib::Vector4& v) { setValue(_lightDirection, v, kLights); }
    void setLightColor(const Xellib::Vector4& v) { setValue(_lightColor, v, kLights); }
    void setNearFar(float nearValue, float farValue);
    void setNode(const Xellib::Matrix44& m) { setMatrix(_node, m, kNodeMatrix); }
    void setVectorA(const Xellib::Vector4& v) { setValue(_vectorA, v, kParams); }
    void setAmbientColor(const Xellib::Vector4& v) { setValue(_ambientColor, v, kLights); }
    void setGlobalColor(const Xellib::Vector4& v) { setValue(_globalColor, v, kLights); }
    void setVectorB(const Xellib::Vector4& v) { setValue(_vectorB, v, kParams); }
    void setTextureMatrix(const Xellib::Matrix44& m, std::int32_t index);
    void setColor(const Xellib::Vector4& v) { setValue(_color, v, kTexture); }
    void setPair(float value, std::int32_t index);
    void setP7(float value) { setScalar(_p7, value); }
    // P2 source = b, P3 = a x b.
    void setScale(float a, float b);
    void setP3(float value) { setScalar(_p3, value); }
    void setP30(float value) { setScalar(_p30, value); }
    void setP27(float value) { setScalar(_p27, value); }
    void setArray(float value, std::int32_t index);
    void setVectorPairC(const Xellib::Vector4& v, std::int32_t index);
    void setP31(float value) { setScalar(_p31, value); }

    const Xellib::Matrix44& getView() const { return _view; }
    const Xellib::Matrix44& getProject() const { return _project; }
    const Xellib::Vector4& getEye() const { return _eye; }
    const Xellib::Matrix44& getLocal() const { return _local; }
    // The inverse of View with its translation removed (the camera's rotation).
    Xellib::Matrix44 viewRotationInverse() const;
    Xellib::Matrix44 viewProject() const;
    Xellib::Matrix44 viewProjectLocal() const;
    const Xellib::Vector4& getLightDirection() const { return _lightDirection; }
    const Xellib::Vector4& getLightColor() const { return _lightColor; }
    const Xellib::Vector4& getAmbientColor() const { return _ambientColor; }
    const Xellib::Vector4& getGlobalColor() const { return _globalColor; }
    const Xellib::Matrix44& getTextureMatrix(std::int32_t index) const { return _textureMatrix[index & 1]; }
    const Xellib::Vector4& getColor() const { return _color; }
    float getP7() const { return _p7; }
    float getP3() const { return _p3; }
    float getP30() const { return _p30; }

private:
    friend class Xellib::Singleton<fxShaderDx11>;
    fxShaderDx11();

    // The four matrices the matrix constants come from: a change uploads only the constants made from
    // that matrix, and an inverse or product is worked out again only when one of its inputs changed.
    enum Matrix : std::uint32_t {
        kViewMatrix = 1,
        kProjectMatrix = 2,
        kLocalMatrix = 4,
        kNodeMatrix = 8,
        kEveryMatrix = 15
    };

    template <class T> bool setValue(T& stored, const T& value, std::uint32_t bit) {
        if (std::memcmp(&stored, &value, sizeof(T)) != 0) {
            stored = value;
            _dirty |= bit;
            return true;
        }
        return false;
    }
    void setMatrix(Xellib::Matrix44& stored, const Xellib::Matrix44& value, Matrix matrix) {
        if (setValue(stored, value, kMatrices)) {
            _matricesToUpload |= matrix;
            _staleDerived |= matrix;
        }
    }
    // ViewProject, LocalInv, ViewInv and NodeInv, brought up to date with their inputs.
    void refreshDerived();
    void setScalar(float& stored, float value);
    static void buildList(std::vector<ShaderPair>& list, char first, char second);

    Xellib::Matrix44 _view, _project, _local, _node;
    Xellib::Vector4 _eye, _lightDirection, _lightColor, _ambientColor, _globalColor;
    float _near = 0.1f, _far = 1000.0f;
    float _p2Source = 1.0f, _p3 = 0.0f, _p7 = 0.1f, _p27 = 0.0002f, _p30 = 0.0f, _p31 = 0.0f;
    Xellib::Vector4 _vectorA, _vectorB;
    std::array<float, 8> _array{};
    std::array<float, 2> _pair{};
    std::array<Xellib::Vector4, 2> _vectorPairC;
    std::array<Xellib::Matrix44, 2> _textureMatrix;
    Xellib::Vector4 _color;
    std::uint32_t _dirty = 0;
    std::uint32_t _matricesToUpload = 0;
    std::uint32_t _staleDerived = kEveryMatrix;
    Xellib::Matrix44 _viewProject, _localInverse, _viewInverse, _nodeInverse;
    std::vector<ShaderPair> _listF;
    std::vector<ShaderPair> _listB;
};

// The shader pair a draw is about to use and the effect texture stages (the batcher binds them).
class fxShaderAccessor {
public:
    static constexpr int kStageCount = 4;

    static fxShaderAccessor* getInstance();
    fxShaderAccessor(const fxShaderAccessor&) = delete;
    fxShaderAccessor& operator=(const fxShaderAccessor&) = delete;
    virtual ~fxShaderAccessor();

    void setCode(std::uint32_t code) { _pair.code = code; }
    std::uint32_t getCode() const { return _pair.code; }
    void setVariant(std::uint32_t variant) { _pair.variant = variant; }
    std::uint32_t getVariant() const { return _pair.variant; }
    // Stage 0-3; others are ignored.
    void setTextureStage(const Xellib::Texture* texture, std::int32_t number, std::int32_t stage);
    void clearTextureStages();
    const TextureStage& textureStage(std::int32_t stage) const { return _stages[stage & 3]; }
    // Binds every stage with a texture and a number >= 0.
    void bindTextureStages() const;
    void setLocal(const Xellib::Matrix44& m) { fxShaderDx11::getInstance()->setLocal(m); }
    void setLocal(const Xellib::Matrix44& m, const Xellib::Matrix44& inverse) {
        fxShaderDx11::getInstance()->setLocal(m, inverse);
    }
    void setTextureMatrix(const Xellib::Matrix44& m, std::int32_t index) {
        fxShaderDx11::getInstance()->setTextureMatrix(m, index);
    }

private:
    friend class Xellib::Singleton<fxShaderAccessor>;
    fxShaderAccessor();

    ShaderPair _pair;
    std::array<TextureStage, kStageCount> _stages{};
};

// Picks a shaded draw record's shader into the accessor and sets the shading parameters; nullptr for a
// kind without a choice or an index past the numbered list (nothing is drawn then).
fxShaderAccessor* selectShader(const DrawRecord& record);

} // namespace Fx
