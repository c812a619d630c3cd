#include "Runtime/Private/Effect/FxModel.h"

#include <string>

#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Anime.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"

namespace Fx {

const char* fxQmd2::getClassName() const {
    return "CQmd2";
}

void fxQmd2::bindBuffersDefault() {
    bindBuffers(false); // the effect's render state stays
}

void fxQmd2::bindMaterial(const Attachment* attachment, const Xellib::CQmd2Instance* argument) {
    Xellib::CQmd2::bindMaterial(attachment, argument);
    if (_shaderSet == nullptr) {
        return;
    }
    const std::uint32_t code = _shaderSet->getCode();
    const std::uint32_t variant = _shaderSet->getVariant();
    Xellib::Shader::getInstance()->bind(code, variant);
    if (const Xellib::Dx11Semantics* layout =
            Xellib::Dx11SemanticsManager::getInstance()->find(code, variant, variant)) {
        layout->bind();
    }
    fxShaderAccessor::getInstance()->bindTextureStages();
    fxShaderDx11::getInstance()->commit();
}

void fxQmd2Instance::begin(const void*) {
    if (Xellib::CQmd2* model = getModel()) {
        model->setMaterialCallback(&Xellib::materialAnimeCallback, &matAnimePlayer());
        model->bindBuffersDefault();
    }
}

void fxQmd2Instance::drawEffectNode(std::int32_t node, const Xellib::Matrix44& start) {
    Xellib::CQmd2* model = getModel();
    const Xellib::CQmd2ObjAnimePlayer& player = objAnimePlayer();
    if (model == nullptr || player.anime == nullptr) {
        return;
    }
    const float frame = player.frame;
    if (!player.anime->isVisible(node, Xellib::Qmd2Channel::integerFrame(frame))) {
        return;
    }
    Xellib::Matrix44 nodeMatrix;
    const bool computed =
        (player.flags & Xellib::CQmd2ObjAnimePlayer::kInterpolate) != 0
            ? player.anime->computeNodeMatrixInterpolated(nodeMatrix, node, frame)
            : player.anime->computeNodeMatrix(nodeMatrix, node, Xellib::Qmd2Channel::integerFrame(frame));
    if (computed) {
        Xellib::Matrix44 local;
        Xellib::multiplyMatrix(local, start, nodeMatrix);
        fxShaderDx11::getInstance()->setLocal(local);
    }
    model->drawNode(this, node);
}

void fxQmd2Instance::drawNode(std::int32_t node) {
    drawEffectNode(node, fxShaderDx11::getInstance()->getLocal());
}

void fxQmd2Instance::drawNodes() {
    Xellib::CQmd2* model = getModel();
    if (model == nullptr) {
        return;
    }
    const Xellib::Matrix44 start = fxShaderDx11::getInstance()->getLocal();
    for (std::int32_t n = 0; n < model->getNodeCount(); ++n) {
        drawEffectNode(n, start);
    }
}

void fxQmd2Instance::end(const void* argument) {
    if (Xellib::CQmd2* model = getModel()) {
        model->setMaterialCallback(nullptr, const_cast<void*>(argument));
        model->endDraw();
    }
}

fxModel::fxModel() = default;
fxModel::~fxModel() = default;

void fxModel::build(const std::uint8_t* image, std::uint64_t size) {
    if (image != nullptr) {
        try {
            _model.construct(image, size, nullptr, nullptr);
        } catch (const Xellib::Resource::CorruptImage& error) {
            Xellib::Resource::logResourceError(std::string("effect model refused: ") + error.what());
        }
    }
    _instance.construct(&_model, nullptr, -1);
    _built = 1;
}

void fxModel::setLocal(const Xellib::Matrix44& m) {
    fxShaderDx11::getInstance()->setLocal(m);
}

void fxModel::setColor(const Xellib::Vector4& rgba) {
    fxShaderDx11::getInstance()->setColor(rgba);
}

void fxModel::setTime(float frame) {
    _instance.setObjAnimeFrame(frame);
    _instance.setMatAnimeFrame(frame);
}

void fxModel::begin() {
    _instance.begin(nullptr);
}

void fxModel::drawPart(std::int32_t i) {
    const std::int32_t count = getPartCount();
    if (count <= 0 || i < 0) {
        return;
    }
    fxShaderDx11::getInstance()->markAllDirty();
    _instance.drawNode(i >= count ? i % count : i);
}

void fxModel::drawAll() {
    fxShaderDx11::getInstance()->markAllDirty();
    _instance.drawNodes();
}

void fxModel::end() {
    _instance.end(nullptr);
}

} // namespace Fx
