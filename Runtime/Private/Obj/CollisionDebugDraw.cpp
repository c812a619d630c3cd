#include "Runtime/Private/Obj/CollisionDebugDraw.h"

#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Xellib/Source/DevTool/DFigure.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cmath>

namespace XelEngine::Component {

using namespace CollisionVector;

namespace {

Matrix44 placement(const Vector4& position, const Matrix44& rotation, const Vector4& scale) {
    Matrix44 m;
    Xellib::scaleMatrix(m, rotation, scale);
    m.m[0][3] = position.x;
    m.m[1][3] = position.y;
    m.m[2][3] = position.z;
    m.m[3][3] = 1.0f;
    return m;
}

// Turns local Y onto the direction.
Matrix44 alongDirection(const Vector4& direction) {
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector4 d = normalized(direction);
    const Vector4 axis = cross(up, d);
    const float c = std::clamp(dot(up, d), -1.0f, 1.0f);
    if (lengthSq(axis) == 0.0f) {
        return c < 0.0f ? axisAngleMatrix(3.14159265f, {1.0f, 0.0f, 0.0f, 0.0f}) : Matrix44::identity();
    }
    return axisAngleMatrix(std::acos(c), normalized(axis));
}

} // namespace

CollisionDebugFigure collisionDebugFigure(const CollisionShape& shape, const Vector4& position,
                                          const Matrix44& rotation) {
    CollisionDebugFigure f;
    const float diameter = 2.0f * shape.size[0] * shape.scale.x;
    switch (shape.kind) {
    case CollSphere:
        f.figure = CollisionDebugFigure::Sphere;
        f.local = placement(position, rotation, {diameter, diameter, diameter, 1.0f});
        break;
    case CollCapsule:
        f.figure = CollisionDebugFigure::Capsule;
        f.local =
            placement(position, rotation, {diameter, shape.size[1] * shape.scale.y * 0.5f, diameter, 1.0f});
        break;
    case CollFan:
        f.figure = CollisionDebugFigure::Fan;
        f.angle = shape.size[2];
        f.local = placement(position, rotation, {diameter, shape.size[1] * shape.scale.y, diameter, 1.0f});
        break;
    case CollBox:
        f.figure = CollisionDebugFigure::Box;
        f.local = placement(position, rotation,
                            {shape.size[0] * shape.scale.x, shape.size[1] * shape.scale.y,
                             shape.size[2] * shape.scale.z, 1.0f});
        break;
    case CollSweptSphere: {
        // A capsule over the sweep, centred between its ends.
        const Vector4 sweep = sub(shape.position, shape.startPosition);
        const Vector4 middle = add(shape.startPosition, mul(sweep, 0.5f));
        const float height = std::sqrt(lengthSq(sweep)) + diameter;
        f.figure = CollisionDebugFigure::Capsule;
        f.local = placement(middle, alongDirection(sweep), {diameter, height * 0.5f, diameter, 1.0f});
        break;
    }
    default:
        break; // polygon data, oriented boxes and empty shapes show nothing
    }
    return f;
}

void drawCollisionFigure(const CollisionShape& shape, const Vector4& position, const Matrix44& rotation,
                         Xellib::Camera* camera) {
    const CollisionDebugFigure f = collisionDebugFigure(shape, position, rotation);
    if (f.figure != CollisionDebugFigure::None) {
        Xellib::RenderState::Description& state = Xellib::RenderState::getInstance()->pending();
        // Translucent: blended, not written to depth.
        state.blendEnable = 1;
        state.depthWrite = 0;
        state.cullMode = 0;
        const Matrix44 viewProject = camera != nullptr ? camera->getViewProjection() : Matrix44::identity();
        Xellib::DFigure* renderer = Xellib::DFigure::getInstance();
        const auto prepare = [&](Xellib::IFigure& figure) {
            figure.setLocal(f.local);
            figure.setViewProject(viewProject);
            figure.setColor(f.color.x, f.color.y, f.color.z, f.color.w);
        };
        switch (f.figure) {
        case CollisionDebugFigure::Sphere: {
            Xellib::ISphere figure;
            prepare(figure);
            renderer->drawSphere(figure);
            break;
        }
        case CollisionDebugFigure::Capsule: {
            Xellib::ICapsule figure;
            prepare(figure);
            renderer->drawCapsule(figure);
            break;
        }
        case CollisionDebugFigure::Fan: {
            Xellib::IFan figure;
            prepare(figure);
            figure.angle = f.angle;
            renderer->drawFan(figure);
            break;
        }
        default: {
            Xellib::IBox figure;
            prepare(figure);
            renderer->drawBox(figure);
            break;
        }
        }
        state.cullMode = 2;
    }
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::ConstantEngine::getInstance()->set(Xellib::ConstantEngine::kFloat4, Xellib::hashName("Color"),
                                               kWhite, 1);
}

} // namespace XelEngine::Component
