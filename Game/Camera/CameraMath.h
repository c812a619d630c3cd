#pragma once

#include "Xellib/Source/System/VectorMath.h"

// The camera code's vector and matrix functions; row-major matrices acting on column vectors. Any thread.

// Right-handed look-at view: rows are the camera's x, y and z axes (z from the target to the eye) with
// -(axis . eye) in the fourth column.
void MakeLookAtMatrix(Xellib::Matrix44& out, const Xellib::Vector4& eye, const Xellib::Vector4& target,
                      const Xellib::Vector4& up);
// x, y and z of a x (1 - t) + b x t; w is a's.
void LerpPoint(Xellib::Vector4& out, const Xellib::Vector4& a, const Xellib::Vector4& b, float t);
void MakeRotationX(Xellib::Matrix44& out, float angle);
void MakeRotationY(Xellib::Matrix44& out, float angle);
void MakeRotationZ(Xellib::Matrix44& out, float angle);
