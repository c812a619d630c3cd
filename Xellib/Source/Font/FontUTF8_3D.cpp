#include "Xellib/Source/Font/FontUTF8_3D.h"

#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Render3D.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

#include <algorithm>
#include <cmath>

namespace Xellib::FontBackward {

namespace {
constexpr std::int32_t k3dTriangleList = 4;
} // namespace

CFontUTF8_3D::CFontUTF8_3D() = default;

CFontUTF8_3D::~CFontUTF8_3D() = default;

void CFontUTF8_3D::takePlacement(const FontDrawParam& record) {
    if (_is3D != 0) {
        std::copy(record.matrix, record.matrix + 16, _world);
        _camera = record.camera;
    }
}

void CFontUTF8_3D::print(const char* text, const FontDrawParam& record) {
    takePlacement(record);
    CFontUTF8::print(text, record);
}

void CFontUTF8_3D::layoutLines(const char* text, const FontDrawParam& record) {
    takePlacement(record);
    CFontUTF8::layoutLines(text, record);
}

void CFontUTF8_3D::layoutVertical(const char* text, const FontDrawParam& record) {
    takePlacement(record);
    CFontUTF8::layoutVertical(text, record);
}

void CFontUTF8_3D::layoutInBox(const char* text, const FontDrawParam& record) {
    takePlacement(record);
    CFontUTF8::layoutInBox(text, record);
}

// The length of the world matrix's first axis.
float CFontUTF8_3D::projectedScale() const {
    return std::sqrt(_world[0] * _world[0] + _world[4] * _world[4] + _world[8] * _world[8]) * _scaleFactor;
}

float CFontUTF8_3D::scaleX() const {
    if (_is3D == 0 || _camera == nullptr) {
        return 1.0f;
    }
    return projectedScale() * _camera->getNear() * _camera->getFov() / 1920.0f;
}

float CFontUTF8_3D::scaleY() const {
    if (_is3D == 0 || _camera == nullptr) {
        return 1.0f;
    }
    return projectedScale() * _camera->getFov() * (-1.0f / 1080.0f);
}

void CFontUTF8_3D::drawVertices(const float* vertices, std::int32_t count) {
    if (_is3D == 0) {
        CFontUTF8::drawVertices(vertices, count);
        return;
    }
    Render3D* batcher = Render3D::getInstance();
    std::copy(_world, _world + 16, batcher->block().world);
    batcher->draw(vertices, count, 2, k3dTriangleList, shaderCode("3D00"));
}

void CFontUTF8_3D::measure3D(const char* text, const FontDrawParam& record, float out[4]) {
    takePlacement(record);
    measureBounds(text, record, out);
}

} // namespace Xellib::FontBackward
