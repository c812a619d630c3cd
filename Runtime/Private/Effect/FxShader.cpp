/*
 * Keeps CPU copies of the effect shader inputs and uploads them by group when they change. Setters
 * compare with the stored value and raise a group bit; commit turns the raised bits into constant
 * engine writes and clears them. Matrices carry two further masks, one for what to upload and one
 * for which inverse or product is out of date. selectShader maps a draw record to a shader pair,
 * leaving the pair in the shared accessor and the shading values in the same parameter store. The
 * numbered lists must be built by initialize, with the shaders already registered, before a record
 * can select from them.
 */
#include "Runtime/Private/Effect/FxShader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Runtime/Private/Effect/FxShaderConstants.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/Singleton.h"

namespace Fx {

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

// The array reference of size 5 accepts only four-character literals plus their terminator, so a
// name of the wrong length fails to compile.
constexpr std::uint32_t code(const char (&text)[5]) {
    return Xellib::shaderCode(text);
}

// Order matters: the Fixed values and fixedEntry index this table by position. The second number
// is the variant, in the batcher's stream mask layout: 0x00010121 has bits 0, 5, 8 and 16, so
// position, normal, one float4 stream and one float2 stream.
const ShaderPair kFixed[fxShaderDx11::kFixedCount] = {
    {code("fxcl"), 0x00000101}, {code("fxct"), 0x00010101}, {code("fxcm"), 0x00030101},
    {code("fxps"), 0x000000FF}, {code("fxbb"), 0x00010301}, {code("fxbl"), 0x00010321},
    {code("fxbs"), 0x00010301}, {code("fxbm"), 0x00030301}, {code("fxmg"), 0x00010301},
    {code("fxbd"), 0x00030101}, {code("ftct"), 0x00010121}, {code("fttn"), 0x00010121},
    {code("ftmg"), 0x00010121}, {code("ftra"), 0x00010121}, {code("ftrm"), 0x00010121},
    {code("ftam"), 0x00010121}, {code("ftma"), 0x00010121},
};

// Positions in kFixed of the entries selectShader names. Inserting or moving a table row means
// renumbering these.
enum Fixed {
    kFxbb = 4,
    kFxbs = 6,
    kFxbm = 7,
    kFtct = 10,
    kFttn = 11,
    kFtmg = 12,
    kFtra = 13,
    kFtrm = 14,
    kFtam = 15,
    kFtma = 16
};

Matrix44 multiply(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    return out;
}

Matrix44 inverse(const Matrix44& m) {
    Matrix44 out;
    Xellib::invertMatrix(out, m);
    return out;
}

} // namespace

fxShaderDx11* fxShaderDx11::getInstance() {
    return &Xellib::Singleton<fxShaderDx11>::instance();
}

fxShaderDx11::fxShaderDx11() = default;
fxShaderDx11::~fxShaderDx11() = default;

// Sets the stored values without uploading them: the dirty word ends at 0, so the defaults reach
// the shaders only after markAllDirty, or when a setter changes something in their group. Setting
// a value equal to its default raises nothing.
void fxShaderDx11::initialize() {
    // Each component is about -0.577, which makes the default light direction unit length.
    const float l = -1.0f / std::sqrt(3.0f);
    _view = _project = _local = _node = Matrix44::identity();
    _eye = {0.0f, 0.0f, 0.0f, 1.0f};
    _lightDirection = {l, l, l, 1.0f};
    _lightColor = {1.0f, 1.0f, 1.0f, 1.0f};
    _ambientColor = {0.2f, 0.2f, 0.2f, 1.0f};
    _globalColor = {1.0f, 1.0f, 1.0f, 1.0f};
    _near = 0.1f;
    _far = 1000.0f;
    _p2Source = 1.0f;
    _p3 = 0.0f;
    _p7 = 0.1f;
    _p27 = 0.0002f;
    _p30 = 0.0f;
    _p31 = 0.0f;
    _vectorA = {0.0f, 0.0f, 0.0f, 1.0f};
    _vectorB = {};
    _array.fill(0.0f);
    _pair.fill(0.0f);
    _vectorPairC.fill({0.0f, 0.0f, 0.0f, 1.0f});
    _textureMatrix.fill(Matrix44::identity());
    _color = {1.0f, 1.0f, 1.0f, 1.0f};
    _dirty = 0;
    _matricesToUpload = 0;
    // No inverse or product has been worked out yet, so all of them start stale and the first
    // matrix commit computes them.
    _staleDerived = kEveryMatrix;
    buildList(_listF, 'f', 'c');
    buildList(_listB, 'b', 'c');
}

// Collects consecutively numbered shaders, such as fc00, fc01 and fc02, until a number has no
// variant or variant 0. Stopping at the first gap keeps the list index equal to the number in the
// name; if fc03 is absent, fc04 is not reached.
void fxShaderDx11::buildList(std::vector<ShaderPair>& list, char first, char second) {
    list.clear();
    const Xellib::Shader* shaders = Xellib::Shader::getInstance();
    for (int n = 0; n < 100; ++n) {
        char text[5];
        // The remainder by 100 bounds the number to two digits, so the text always fits four
        // characters and the terminator.
        std::snprintf(text, sizeof text, "%c%c%02u", first, second, static_cast<unsigned>(n) % 100u);
        const std::uint32_t c = Xellib::shaderCode(text);
        const std::optional<std::uint32_t> variant = shaders->firstVariantOf(c);
        if (!variant || *variant == 0) {
            break;
        }
        list.push_back({c, *variant});
    }
}

// Compares by value, unlike setValue, which compares bytes: replacing 0.0 with -0.0 counts as no
// change here, while a NaN counts as a change every time.
void fxShaderDx11::setScalar(float& stored, float value) {
    if (stored != value) {
        stored = value;
        _dirty |= kParams;
    }
}

void fxShaderDx11::setNearFar(float nearValue, float farValue) {
    setScalar(_near, nearValue);
    setScalar(_far, farValue);
}

void fxShaderDx11::setTextureMatrix(const Matrix44& m, std::int32_t index) {
    // The mask keeps the index inside the two-element array by wrapping, so index 2 writes element
    // 0.
    setValue(_textureMatrix[static_cast<std::size_t>(index & 1)], m, kTexture);
}

void fxShaderDx11::setPair(float value, std::int32_t index) {
    setScalar(_pair[static_cast<std::size_t>(index & 1)], value);
}

// b is stored as given and inverted only in commit. setScale(3, 2) therefore uploads 0.5 as P2 and
// 6 as P3.
void fxShaderDx11::setScale(float a, float b) {
    setScalar(_p2Source, b);
    setScalar(_p3, a * b);
}

void fxShaderDx11::setArray(float value, std::int32_t index) {
    setScalar(_array[static_cast<std::size_t>(index & 7)], value);
}

void fxShaderDx11::setVectorPairC(const Vector4& v, std::int32_t index) {
    setValue(_vectorPairC[static_cast<std::size_t>(index & 1)], v, kParams);
}

// Recomputes only what has a stale input: a new Local leaves ViewProject alone. When the caller
// supplied the inverse through the two-argument setLocal, the Local bit is already clear and that
// inverse is kept.
void fxShaderDx11::refreshDerived() {
    if ((_staleDerived & (kViewMatrix | kProjectMatrix)) != 0) {
        _viewProject = multiply(_project, _view);
    }
    if ((_staleDerived & kLocalMatrix) != 0) {
        _localInverse = inverse(_local);
    }
    if ((_staleDerived & kViewMatrix) != 0) {
        _viewInverse = inverse(_view);
    }
    if ((_staleDerived & kNodeMatrix) != 0) {
        _nodeInverse = inverse(_node);
    }
    _staleDerived = 0;
}

// Being const, this cannot refresh the cached inverse, so while View is stale it inverts into a
// temporary. The translation sits in the fourth column and is cleared after the inversion.
Matrix44 fxShaderDx11::viewRotationInverse() const {
    Matrix44 out = (_staleDerived & kViewMatrix) != 0 ? inverse(_view) : _viewInverse;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    return out;
}

// Multiplies afresh instead of reading _viewProject, which is out of date between a setter call
// and the next commit.
Matrix44 fxShaderDx11::viewProject() const {
    return multiply(_project, _view);
}

Matrix44 fxShaderDx11::viewProjectLocal() const {
    return multiply(viewProject(), _local);
}

void fxShaderDx11::commit() {
    if (_dirty == 0) {
        return;
    }
    namespace C = ShaderConstants;
    Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    constexpr auto kMatrix = Xellib::ConstantEngine::kMatrix;
    constexpr auto kFloat4 = Xellib::ConstantEngine::kFloat4;
    if ((_dirty & kMatrices) != 0) {
        // Must precede the uploads below, which pass the addresses of the derived matrices.
        refreshDerived();
        const std::uint32_t upload = _matricesToUpload;
        _matricesToUpload = 0;
        // ViewProject depends on both matrices, so a change to either one resends it, while View
        // and Project themselves go up separately.
        if ((upload & (kViewMatrix | kProjectMatrix)) != 0) {
            engine->set(kMatrix, C::ViewProject, &_viewProject, 1);
        }
        if ((upload & kLocalMatrix) != 0) {
            engine->set(kMatrix, C::Local, &_local, 1);
            engine->set(kMatrix, C::LocalInv, &_localInverse, 1);
        }
        if ((upload & kViewMatrix) != 0) {
            engine->set(kMatrix, C::View, &_view, 1);
            engine->set(kMatrix, C::ViewInv, &_viewInverse, 1);
        }
        if ((upload & kProjectMatrix) != 0) {
            engine->set(kMatrix, C::Project, &_project, 1);
        }
        if ((upload & kNodeMatrix) != 0) {
            engine->set(kMatrix, C::NodeInv, &_nodeInverse, 1);
        }
    }
    if ((_dirty & kLights) != 0) {
        engine->set(kFloat4, C::LightDirection, &_lightDirection, 1);
        engine->set(kFloat4, C::LightColor, &_lightColor, 1);
        engine->set(kFloat4, C::AmbientColor, &_ambientColor, 1);
        engine->set(kFloat4, C::GlobalColor, &_globalColor, 1);
    }
    if ((_dirty & kParams) != 0) {
        // The position in this array is the contract with the shaders, and one changed scalar
        // resends all 32 floats. P2 is the reciprocal of its source, so 4 gives 0.25, and a source
        // of 0 gives 1 rather than a division by zero.
        const float param[32] = {_near,
                                 _far,
                                 _p2Source != 0.0f ? 1.0f / _p2Source : 1.0f,
                                 _p3,
                                 _vectorA.x,
                                 _vectorA.y,
                                 _vectorA.z,
                                 _p7,
                                 _array[0],
                                 _array[1],
                                 _array[2],
                                 _array[3],
                                 _array[4],
                                 _array[5],
                                 _array[6],
                                 0.0f,
                                 _vectorPairC[0].x,
                                 _vectorPairC[0].y,
                                 _vectorPairC[0].z,
                                 0.0f,
                                 _vectorPairC[1].x,
                                 _vectorPairC[1].y,
                                 _vectorPairC[1].z,
                                 0.0f,
                                 _vectorB.x,
                                 _vectorB.y,
                                 _vectorB.z,
                                 _p27,
                                 _pair[0],
                                 _pair[1],
                                 _p30,
                                 _p31};
        engine->set(Xellib::ConstantEngine::kFloatArray, C::Param, param, 32);
    }
    if ((_dirty & kTexture) != 0) {
        engine->set(Xellib::ConstantEngine::kMatrixArray, C::TextureMatrix, _textureMatrix.data(), 2);
        engine->set(kFloat4, C::Color, &_color, 1);
    }
    engine->commit();
    _dirty = 0;
}

ShaderPair fxShaderDx11::fixedEntry(std::int32_t index) {
    return index >= 0 && index < kFixedCount ? kFixed[index] : ShaderPair{};
}

// The pointer refers into the vector, so it holds only until initialize rebuilds the list.
const ShaderPair* fxShaderDx11::listBEntry(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < _listB.size()
               ? &_listB[static_cast<std::size_t>(index)]
               : nullptr;
}

const ShaderPair* fxShaderDx11::listFEntry(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < _listF.size()
               ? &_listF[static_cast<std::size_t>(index)]
               : nullptr;
}

fxShaderAccessor* fxShaderAccessor::getInstance() {
    return &Xellib::Singleton<fxShaderAccessor>::instance();
}

fxShaderAccessor::fxShaderAccessor() = default;
fxShaderAccessor::~fxShaderAccessor() = default;

void fxShaderAccessor::setTextureStage(const Xellib::Texture* texture, std::int32_t number,
                                       std::int32_t stage) {
    if (stage >= 0 && stage < kStageCount) {
        _stages[static_cast<std::size_t>(stage)] = {texture, number};
    }
}

void fxShaderAccessor::clearTextureStages() {
    _stages.fill({});
}

void fxShaderAccessor::bindTextureStages() const {
    for (int stage = 0; stage < kStageCount; ++stage) {
        const TextureStage& s = _stages[static_cast<std::size_t>(stage)];
        // An empty stage is skipped, not unbound: clearing the stages makes no texture call by
        // itself.
        if (s.texture != nullptr && s.number >= 0) {
            s.texture->bind(s.number, stage);
        }
    }
}

// Every nullptr return happens before the accessor or the parameters are touched, so a rejected
// record leaves the previous selection in place.
fxShaderAccessor* selectShader(const DrawRecord& record) {
    fxShaderDx11* params = fxShaderDx11::getInstance();
    const std::int32_t s = record.shaderIndex;
    ShaderPair pair;
    switch (record.kind) {
    case 2:
    case 18:
    case 19:
        // Indexes from 1 up pick from the numbered list, with 1 meaning bc00. Otherwise the
        // record's own fields choose a fixed shader, and a second texture takes precedence over
        // kindSwitch.
        if (s > 0) {
            const ShaderPair* entry = params->listBEntry(s - 1);
            if (entry == nullptr) {
                return nullptr;
            }
            pair = *entry;
        } else {
            pair = kFixed[record.texture2 >= 0     ? Fixed::kFxbm
                          : record.kindSwitch != 0 ? Fixed::kFxbs
                                                   : Fixed::kFxbb];
        }
        break;
    case 4: {
        const bool negative = record.texture3 < 0;
        // The first five indexes are built-in models, so 5 means fc00.
        if (s >= 5) {
            const ShaderPair* entry = params->listFEntry(s - 5);
            if (entry == nullptr) {
                return nullptr;
            }
            pair = *entry;
        } else {
            // Rows are the shader index, and the column is 1 when texture3 is negative. Only rows
            // 0 and 3 differ: index 3 gives ftrm with that texture and ftra without it.
            static constexpr int kModel[5][2] = {
                {kFtam, kFtct}, {kFttn, kFttn}, {kFtmg, kFtmg}, {kFtrm, kFtra}, {kFtma, kFtma}};
            pair = kFixed[kModel[s][negative ? 1 : 0]];
        }
        break;
    }
    default:
        return nullptr;
    }
    fxShaderAccessor* accessor = fxShaderAccessor::getInstance();
    accessor->setCode(pair.code);
    accessor->setVariant(pair.variant);
    // Has to come before setP3, because setScale also writes P3 and would reset it to 0.
    params->setScale(0.0f, 1.0f);
    // This split applies to all the kinds above, not just to kind 4. Below 5 a softDepth of 50
    // becomes a P3 of -0.5; from 5 up it is passed unscaled, and the two record colours go into
    // Param 16-18 and 20-22.
    if (s < 5) {
        params->setP3(record.softDepth * -0.01f);
    } else {
        params->setP3(record.softDepth);
        params->setVectorPairC({record.colourA.x, record.colourA.y, record.colourA.z, 1.0f}, 0);
        params->setVectorPairC({record.colourB.x, record.colourB.y, record.colourB.z, 1.0f}, 1);
    }
    return accessor;
}

} // namespace Fx
