#include "Xellib/Source/Graphic/LightObject.h"

#include "Xellib/Source/Graphic/Primitive.h"
#include "Xellib/Source/Graphic/Texture.h"

#include <cmath>
#include <cstring>

namespace Xellib {

namespace {

// Replaces the upper 3x3 block; the translation column and element (3, 3) stay, the rest of the
// fourth row becomes 0.
void setUpperBlock(Matrix44& m, const float block[3][3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.m[r][c] = block[r][c];
        }
        m.m[3][r] = 0.0f;
    }
}

Matrix44 scaledColumns(const Matrix44& m, float x, float y, float z) {
    Matrix44 out = m;
    for (int r = 0; r < 4; ++r) {
        out.m[r][0] *= x;
        out.m[r][1] *= y;
        out.m[r][2] *= z;
    }
    return out;
}

} // namespace

LightObjectBase::LightObjectBase(PrimitiveSet* set, const Texture** textureSlot)
    : _set(set), _textureSlot(textureSlot) {}

void LightObjectBase::setColor(float r, float g, float b, float a) {
    _color = {r, g, b, a};
}

void LightObjectBase::setPosition(float x, float y, float z, float w) {
    _matrix.m[0][3] = x;
    _matrix.m[1][3] = y;
    _matrix.m[2][3] = z;
    _matrix.m[3][3] = w;
}

void LightObjectBase::setRotation(float x, float y, float z) {
    Matrix44 rotation;
    eulerToMatrix(rotation, {x, y, z, 0.0f});
    const float block[3][3] = {{rotation.m[0][0], rotation.m[0][1], rotation.m[0][2]},
                               {rotation.m[1][0], rotation.m[1][1], rotation.m[1][2]},
                               {rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]}};
    setUpperBlock(_matrix, block);
}

void LightObjectBase::setDirection(const Vector4& from, const Vector4& to) {
    const float dx0 = to.x - from.x;
    const float dy0 = to.y - from.y;
    const float dz0 = to.z - from.z;
    const float length = std::sqrt(dx0 * dx0 + dy0 * dy0 + dz0 * dz0);
    const float dx = dx0 / length;
    const float dy = dy0 / length;
    const float dz = dz0 / length;
    // The angle between the box's down axis (0, -1, 0) and d; a degenerate d gives NaN.
    const float theta = std::acos(-dy);
    if (std::isnan(theta)) {
        return;
    }
    // (0, -1, 0) x d.
    float ax = -dz;
    float ay = 0.0f;
    float az = dx;
    const float axisLength = std::sqrt(ax * ax + ay * ay + az * az);
    float qx = 0.0f;
    float qy = 0.0f;
    float qz = 0.0f;
    float qw = 1.0f;
    if (axisLength != 0.0f) {
        ax /= axisLength;
        ay /= axisLength;
        az /= axisLength;
        const float s = std::sin(theta * 0.5f);
        qx = ax * s;
        qy = ay * s;
        qz = az * s;
        qw = std::cos(theta * 0.5f);
    }
    const float block[3][3] = {
        {1.0f - 2.0f * (qy * qy + qz * qz), 2.0f * (qx * qy - qz * qw), 2.0f * (qx * qz + qy * qw)},
        {2.0f * (qx * qy + qz * qw), 1.0f - 2.0f * (qx * qx + qz * qz), 2.0f * (qy * qz - qx * qw)},
        {2.0f * (qx * qz - qy * qw), 2.0f * (qy * qz + qx * qw), 1.0f - 2.0f * (qx * qx + qy * qy)},
    };
    setUpperBlock(_matrix, block);
}

void LightObjectBase::setExtentY(float value) {
    _extentY = value;
}

void LightObjectBase::setExtentXZ(float x, float z) {
    _extentX = x;
    _extentZ = z;
}

Vector4 LightObjectBase::getPosition() const {
    return {_matrix.m[0][3], _matrix.m[1][3], _matrix.m[2][3], _matrix.m[3][3]};
}

Vector4 LightObjectBase::getColor() const {
    return _color;
}

Matrix44 LightObjectBase::getScaledMatrix() const {
    return scaledColumns(_matrix, _extentX, _extentY, _extentZ);
}

void DecalObject::writeInstance(const Matrix44& view) {
    if (_set == nullptr) {
        return;
    }
    const Matrix44 scaled = getScaledMatrix();
    Matrix44 viewScaled;
    multiplyMatrix(viewScaled, view, scaled);
    Matrix44 inverse;
    invertMatrix(inverse, viewScaled);
    float record[32];
    std::memcpy(record, scaled.m, 12 * sizeof(float));
    std::memcpy(record + 12, inverse.m, 12 * sizeof(float));
    record[24] = _color.x;
    record[25] = _color.y;
    record[26] = _color.z;
    record[27] = _color.w;
    record[28] = _set->flags == 0 ? 1.0f : 0.0f;
    record[29] = getKindValue();
    record[30] = 0.0f;
    record[31] = 1.0f;
    _set->append(0, record, sizeof record);
}

bool DecalObject::bindDecalTexture() {
    if (_textureSlot == nullptr || *_textureSlot == nullptr) {
        return false;
    }
    (*_textureSlot)->bind(0, 0);
    return true;
}

Vector4 DeadLight::getColor() const {
    return {_color.x, _color.y, _color.z, _extentY};
}

Matrix44 DeadLight::getScaledMatrix() const {
    return scaledColumns(_matrix, _extentY, _extentY, _extentY);
}

} // namespace Xellib
