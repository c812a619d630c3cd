/*
 * Decides whether two collision shapes touch and, where the pair test supports it, gives contact
 * points and directions. testShapeOverlap drops distant pairs by reach, then
 * overlapCorrectedShapes works on copies: it cuts a moving side's path at a box, turns moved
 * spheres into capsules, compares grid cells and looks up a pair test with the lower kind first.
 * Those steps depend on their order, since the capsule conversion uses the corrected path and the
 * lookup needs the final kinds. Most round-shape tests reduce to closest points on segments, and
 * box tests work in the box's own space, face by face. The shared state is the pair of grid
 * settings, which updateGridCell reads.
 */
#include "Runtime/Private/Obj/CollisionOverlap.h"

#include "Runtime/Private/Obj/CollisionVector.h"

#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace XelEngine::Component {

// Edge length of a grid cell in world units. updateGridCell treats a value of 0 or less, or NaN,
// as the grid being off.
float collisionGridCellSize = 5.0f;
// Size limit for fans and boxes, the cell size divided by the square root of 2: about 3.54 for a
// cell of 5. It is not recomputed when collisionGridCellSize changes, so code that sets one must
// set the other.
float collisionGridLimit = 5.0f / std::sqrt(2.0f);

using namespace CollisionVector;

namespace {

// Both settings go back together because the limit is derived from the cell size.
void resetGridForTesting() {
    collisionGridCellSize = 5.0f;
    collisionGridLimit = 5.0f / std::sqrt(2.0f);
}
// Exists for the effect of its constructor during static initialisation; nothing else here reads
// it.
const Xellib::SingletonResetRegistration g_resetCollisionOverlap(&resetGridForTesting);

// Fan angles are in radians. A fan of at least this angle has no side edges to test.
constexpr float kFullCircle = 2.0f * 3.14159274f;
// Compared with squared lengths, so a segment up to 1e-4 long is handled as a point. It also
// guards the divisions by squared length.
constexpr float kDegenerate = 1e-8f;

// Outputs are optional throughout the pair tests; a null pointer means the caller does not want
// that value.
void put(Vector4* out, const Vector4& value) {
    if (out != nullptr) {
        *out = value;
    }
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// size[0] is the radius of spheres, capsules and fans alike, and scale.x is the one scale
// component applied to it.
float sphereRadius(const CollisionShape& s) {
    return s.scale.x * s.size[0];
}

// A tip-to-tip height below the diameter leaves an inner segment of length 0.
void capsuleSegment(const CollisionShape& c, Vector4& top, Vector4& bottom) {
    // size[1] is the height including both caps, so the radius comes off each end. Height 5 and
    // radius 1 at scale 1 give 2.5 - 1 = 1.5, a segment 3 long.
    const float half = std::max(0.0f, c.scale.y * c.size[1] * 0.5f - sphereRadius(c));
    const Vector4 axis = rotate(c.rotationMatrix, {0.0f, 1.0f, 0.0f, 0.0f});
    top = add(c.position, mul(axis, half));
    bottom = sub(c.position, mul(axis, half));
}

// size holds full edge lengths, hence the halving. The result is in box space, before any
// rotation.
Vector4 scaledHalfExtents(const CollisionShape& box) {
    return {box.scale.x * box.size[0] * 0.5f, box.scale.y * box.size[1] * 0.5f,
            box.scale.z * box.size[2] * 0.5f, 0.0f};
}

// Moves p to an origin at the box centre and undoes the box's rotation. The caller supplies the
// inverse so that several points can share one inversion. w is carried over untouched.
Vector4 toBoxSpace(const CollisionShape& box, const Matrix44& inverse, const Vector4& p) {
    Vector4 local = rotate(inverse, sub(p, box.position));
    local.w = p.w;
    return local;
}

// Reverses toBoxSpace: rotation first, then translation. The caller chooses w, because the w of a
// box-space point has no meaning in the world.
Vector4 fromBoxSpace(const CollisionShape& box, const Vector4& local, float w) {
    Vector4 world = add(rotate(box.rotationMatrix, local), box.position);
    world.w = w;
    return world;
}

Matrix44 inverseOf(const Matrix44& m) {
    Matrix44 out;
    Xellib::invertMatrix(out, m);
    return out;
}

// One side of a box in box space. The three indices pick the half size that belongs to each
// direction, so that one routine can build the corners of every side.
struct BoxFace {
    Vector4 normal;
    Vector4 up;
    int a; // half-size index along right
    int b; // along up
    int g; // along the normal
};

// The order matters in two places: intersectSegmentBox returns the first face hit, and
// sphereAgainstBox keeps the earlier face when two are equally near. For the first row, normal +Y
// and up +Z give right = +X, hence indices 0 (x), 2 (z) and 1 (y).
constexpr BoxFace boxFaceTable[6] = {
    {{0, 1, 0, 0}, {0, 0, 1, 0}, 0, 2, 1},  {{0, 0, 1, 0}, {0, 1, 0, 0}, 0, 1, 2},
    {{1, 0, 0, 0}, {0, 1, 0, 0}, 2, 1, 0},  {{0, 0, -1, 0}, {0, 1, 0, 0}, 0, 1, 2},
    {{-1, 0, 0, 0}, {0, 1, 0, 0}, 2, 1, 0}, {{0, -1, 0, 0}, {0, 0, -1, 0}, 0, 2, 1},
};

// Corners run round the perimeter: left-up, right-up, right-down, left-down. Both rectangle tests
// rely on this, since they take corner k to corner k + 1 as an edge and edges k and k + 2 as
// opposite sides.
void faceCorners(const BoxFace& face, const float (&half)[3], Vector4 (&corners)[4]) {
    const Vector4 right = cross(face.normal, face.up);
    const Vector4 r = mul(right, half[face.a]);
    const Vector4 u = mul(face.up, half[face.b]);
    const Vector4 g = mul(face.normal, half[face.g]);
    corners[0] = add(add(neg(r), u), g);
    corners[1] = add(add(r, u), g);
    corners[2] = add(sub(r, u), g);
    corners[3] = add(sub(neg(r), u), g);
    for (Vector4& c : corners) {
        c.w = 0.0f;
    }
}

// An array rather than a vector, so that the indices in BoxFace can select from it.
void unscaledHalf(const CollisionShape& box, float (&half)[3]) {
    for (int i = 0; i < 3; ++i) {
        half[i] = box.size[i] * 0.5f;
    }
}

// n points from the second shape towards the first, and the opposite direction is its exact
// negation.
void writeContact(const Vector4& onSecond, const Vector4& onFirst, const Vector4& n, Vector4* pointOnSecond,
                  Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    put(pointOnSecond, onSecond);
    put(pointOnFirst, onFirst);
    put(dirSecondToFirst, n);
    put(dirFirstToSecond, neg(n));
}

// Ends of the fan's centre line. Unlike capsuleSegment it takes no radius off, because a fan is a
// flat-ended slice whose size[1] is its whole height.
void fanAxis(const CollisionShape& fan, Vector4& top, Vector4& bottom) {
    const float halfH = fan.scale.y * fan.size[1] * 0.5f;
    const Vector4 up = rotate(fan.rotationMatrix, {0.0f, 1.0f, 0.0f, 0.0f});
    top = add(fan.position, mul(up, halfH));
    bottom = sub(fan.position, mul(up, halfH));
}

// A sphere P, r against the fan whose axis point nearest P is q.
bool sphereAgainstFan(const Vector4& p, float r, const Vector4& q, const CollisionShape& fan,
                      Vector4* pointOnSecond, Vector4* pointOnFirst, Vector4* dirSecondToFirst,
                      Vector4* dirFirstToSecond) {
    // Here bigR is how far the fan reaches from its axis, r is the sphere's radius and theta is
    // the full opening angle, split evenly about the fan's local +Z.
    const float bigR = sphereRadius(fan);
    const float theta = fan.size[2];
    const Vector4 up = rotate(fan.rotationMatrix, {0.0f, 1.0f, 0.0f, 0.0f});
    Vector4 top, bottom;
    fanAxis(fan, top, bottom);
    const float d2 = lengthSq(sub(p, q));
    // A sphere that covers q already touches the fan's axis, so the height and sector checks are
    // skipped.
    if (!(d2 < r * r)) {
        // Touching at exactly bigR + r counts as a miss, unlike in the sphere and capsule tests,
        // which accept equality.
        if (d2 >= (bigR + r) * (bigR + r)) {
            return false;
        }
        // Moves r along the axis to get the sphere's lowest and highest points. It misses if the
        // lowest is above the top end or the highest is below the bottom end.
        if (dot(sub(sub(p, mul(up, r)), top), up) > 0.0f || dot(sub(add(p, mul(up, r)), bottom), up) < 0.0f) {
            return false;
        }
        // The two edges are local forward turned by half the angle each way: an opening of pi/2
        // puts them at plus and minus pi/4.
        if (theta < kFullCircle) {
            const Vector4 forward = rotate(fan.rotationMatrix, {0.0f, 0.0f, 1.0f, 0.0f});
            const Vector4 edgePlus = rotate(axisAngleMatrix(theta * 0.5f, up), forward);
            const Vector4 edgeMinus = rotate(axisAngleMatrix(-theta * 0.5f, up), forward);
            const Vector4 xMinus = add(q, mul(edgeMinus, bigR));
            const Vector4 xPlus = add(q, mul(edgePlus, bigR));
            // Signed distances of p from the planes through each edge and the axis. Both cross
            // products use the same order, so p lies between the edges when the minus side is not
            // positive and the plus side is not negative.
            const float sMinus = dot(sub(p, xMinus), cross(edgeMinus, up));
            const float sPlus = dot(sub(p, xPlus), cross(edgePlus, up));
            const bool inside = sMinus <= 0.0f && sPlus >= 0.0f;
            if (!inside) {
                // A centre beyond an edge can still hit if the sphere reaches that edge, which is
                // the segment from q out to radius bigR. The plus edge is tried when the minus
                // edge did not already succeed.
                const bool nearMinus = sMinus > 0.0f && closestPointOnSegment(p, q, xMinus, nullptr) < r * r;
                const bool nearPlus =
                    !nearMinus && sPlus < 0.0f && closestPointOnSegment(p, q, xPlus, nullptr) < r * r;
                if (!nearMinus && !nearPlus) {
                    return false;
                }
            }
        }
    }
    // The contact direction runs from the axis point to the sphere centre. The fan's point lies
    // bigR out from q along it, and the sphere's point lies r back from p.
    const Vector4 n = normalized(sub(p, q));
    writeContact(add(q, mul(n, bigR)), sub(p, mul(n, r)), n, pointOnSecond, pointOnFirst, dirSecondToFirst,
                 dirFirstToSecond);
    return true;
}

// Sphere (centre, r) against a box, written as the sphere-first pair test.
bool sphereAgainstBox(const Vector4& centre, float r, const CollisionShape& box, Vector4* pointOnSecond,
                      Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    // One inversion serves the whole test; from here on p is the centre relative to the box, with
    // the box's sides along the axes.
    const Matrix44 inverse = inverseOf(box.rotationMatrix);
    const Vector4 p = toBoxSpace(box, inverse, centre);
    const Vector4 h = scaledHalfExtents(box);
    const float pc[3] = {p.x, p.y, p.z};
    const float hc[3] = {h.x, h.y, h.z};
    // Starting at -1 makes the loop accept the first axis, so fallback is set whenever all three
    // slab checks pass.
    float choice = -1.0f;
    Vector4 fallback{};
    for (int i = 0; i < 3; ++i) {
        const float a = std::fabs(pc[i]);
        // Rejects when the centre is outside the slab widened by the radius and 1 %. With a half
        // size of 1 and r = 0.5 the limit is 1.5 * 1.01 = 1.515. Passing on all three axes is
        // enough to report an overlap; the face search below just decides which contact is
        // returned.
        if ((hc[i] + r) * 1.01f < a) {
            return false;
        }
        const float v = a - hc[i];
        if (choice < 0.0f || v < choice) {
            choice = v;
            float axis[3] = {0.0f, 0.0f, 0.0f};
            // A projection of exactly 0 takes the positive side.
            axis[i] = pc[i] < 0.0f ? -1.0f : 1.0f;
            fallback = {axis[0], axis[1], axis[2], 0.0f};
        }
    }
    float half[3];
    unscaledHalf(box, half);
    const BoxFace* chosen = nullptr;
    Vector4 chosenPoint{};
    float chosenDistance = 0.0f;
    for (const BoxFace& face : boxFaceTable) {
        // p is relative to the box centre, so a positive dot picks the faces on the sphere's side:
        // at most three, and none when p is the centre itself.
        if (!(dot(face.normal, p) > 0.0f)) {
            continue;
        }
        Vector4 corners[4];
        faceCorners(face, half, corners);
        Vector4 c;
        if (!sphereTouchesRectangle(corners, p, r, &c)) {
            continue;
        }
        const float distance = lengthSq(sub(p, c));
        // Keeps the face whose closest point is nearest. The null check lets the first candidate
        // in whatever its distance.
        if (chosen == nullptr || distance < chosenDistance) {
            chosen = &face;
            chosenPoint = c;
            chosenDistance = distance;
        }
    }
    if (chosen != nullptr) {
        const Vector4 onSecond = fromBoxSpace(box, chosenPoint, box.position.w);
        const Vector4 n = rotate(box.rotationMatrix, chosen->normal);
        put(pointOnSecond, onSecond);
        // The sphere's own point is the one on its surface in the direction of the box contact,
        // while the reported direction is the face normal. The two need not be parallel, for
        // instance when the contact is at an edge.
        put(pointOnFirst, add(centre, mul(normalized(sub(onSecond, centre)), r)));
        put(dirSecondToFirst, n);
        put(dirFirstToSecond, neg(n));
        return true;
    }
    // No face was touched, as when a small sphere is deep inside the box. The contact is then
    // built from the sphere alone: its two surface points along the fallback axis, 2r apart.
    const Vector4 n = rotate(box.rotationMatrix, fallback);
    writeContact(add(centre, mul(n, r)), sub(centre, mul(n, r)), n, pointOnSecond, pointOnFirst,
                 dirSecondToFirst, dirFirstToSecond);
    return true;
}

// The box axis nearest to direction, in world space; a zero direction stays zero.
Vector4 snapToBoxAxis(const CollisionShape& box, const Vector4& direction) {
    // Without this a zero vector would fall through to the loop and come out as the box's negative
    // X axis.
    if (lengthSq(direction) == 0.0f) {
        return direction;
    }
    const Vector4 v = rotate(inverseOf(box.rotationMatrix), direction);
    const float vc[3] = {v.x, v.y, v.z};
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        // The strict comparison keeps the lower axis on a tie: (0.5, -0.5, 0) gives +X.
        if (std::fabs(vc[i]) > std::fabs(vc[best])) {
            best = i;
        }
    }
    float axis[3] = {0.0f, 0.0f, 0.0f};
    axis[best] = vc[best] > 0.0f ? 1.0f : -1.0f;
    return rotate(box.rotationMatrix, {axis[0], axis[1], axis[2], 0.0f});
}

// The radius passed in must already include scale, because the shape's own scale is not copied to
// the sphere.
CollisionShape sphereOf(const CollisionShape& shape, float radius) {
    CollisionShape sphere;
    sphere.kind = CollSphere;
    sphere.size[0] = radius;
    sphere.position = shape.position;
    return sphere;
}

// Compares bit patterns, so just +0 in all four components counts as unrotated. A -0 has its sign
// bit set and counts as rotated, as does a non-zero w.
bool isRotated(const CollisionShape& shape) {
    return std::bit_cast<std::uint32_t>(shape.rotation.x) != 0 ||
           std::bit_cast<std::uint32_t>(shape.rotation.y) != 0 ||
           std::bit_cast<std::uint32_t>(shape.rotation.z) != 0 ||
           std::bit_cast<std::uint32_t>(shape.rotation.w) != 0;
}

// Moves a moving side to where its path enters the partner, or gives an unmoved side its start.
void correctSweep(CollisionShape& moving, const CollisionShape& partner) {
    // Null for partners other than boxes; a moving shape then keeps its end position.
    const SegmentTest test = segmentTest(partner.kind);
    if (hasMoved(moving)) {
        Vector4 entry;
        // The path is tested as a bare line from start to end, without the shape's radius. On a
        // hit the copy stops at the entry point, so the pair test sees the contact and not a
        // position past the box.
        if (test != nullptr && test(partner, moving.startPosition, moving.position, &entry, nullptr)) {
            moving.position = entry;
        }
    } else if (moving.startPosition.w < 0.0f) {
        moving.startPosition = moving.position;
    }
}

// A swept or moved sphere becomes the capsule covering its path.
void sweptSphereToCapsule(CollisionShape& shape) {
    const Vector4 d = sub(shape.startPosition, shape.position);
    // The limit is on the squared length, so a plain sphere converts once it has moved more than
    // about 0.032. A swept sphere converts even when still, which yields a capsule with a
    // zero-length segment.
    if (!(shape.kind == CollSweptSphere || (shape.kind == CollSphere && lengthSq(d) > 0.001f))) {
        return;
    }
    CollisionShape capsule;
    capsule.kind = CollCapsule;
    const float r = sphereRadius(shape);
    capsule.size[0] = r;
    // Path length plus a cap at each end. A path of 3 with radius 0.5 gives height 4, from which
    // capsuleSegment gets back a half length of 2 - 0.5 = 1.5. sphereRadius has already applied
    // the scale, so it is not copied.
    capsule.size[1] = std::sqrt(lengthSq(d)) + 2.0f * r;
    // Angles that turn local +Y onto the path: x tilts it away from vertical and y turns the tilt
    // to the path's heading. For d = (3, 0, 0) both are pi/2, taking +Y to +Z and then to +X. A
    // zero path gives zero angles.
    capsule.rotation = {std::atan2(std::sqrt(d.x * d.x + d.z * d.z), d.y), std::atan2(d.x, d.z), 0.0f, 1.0f};
    capsule.rotationMatrix = rotationMatrixXZY(capsule.rotation);
    Vector4 mid = mul(add(shape.startPosition, shape.position), 0.5f);
    mid.w = shape.position.w;
    capsule.position = mid;
    // Start equals position, so hasMoved is false for the capsule and its path is not counted a
    // second time.
    capsule.startPosition = mid;
    // The capsule has another centre and size than the sphere, so the sphere's cell would mislead
    // gridApart.
    updateGridCell(capsule);
    shape = capsule;
}

// i and j are the two axes after the given one in cyclic order, which keeps the sign of the turn
// the same for all three. Axis 1 gives i = 2 and j = 0.
Matrix44 axisRotation(int axis, float angle) {
    Matrix44 m = Matrix44::identity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m.m[i][i] = c;
    m.m[i][j] = -s;
    m.m[j][i] = s;
    m.m[j][j] = c;
    return m;
}

// Builds a * (b * c). The second call uses out as both input and output, so multiplyMatrix has to
// allow that.
Matrix44 product(const Matrix44& a, const Matrix44& b, const Matrix44& c) {
    Matrix44 out;
    Xellib::multiplyMatrix(out, b, c);
    Xellib::multiplyMatrix(out, a, out);
    return out;
}

} // namespace

// Composes Y * (Z * X) from angles in radians; w is ignored. The early return gives an exact
// identity, with no rounding from sine and cosine. sweptSphereToCapsule picks its angles to fit
// this order.
Matrix44 rotationMatrixXZY(const Vector4& angles) {
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) {
        return Matrix44::identity();
    }
    return product(axisRotation(1, angles.y), axisRotation(2, angles.z), axisRotation(0, angles.x));
}

// Same as rotationMatrixXZY but composed as Y * (X * Z). The two agree when x or z is zero and in
// general differ otherwise, so they are not interchangeable.
Matrix44 rotationMatrixZXY(const Vector4& angles) {
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) {
        return Matrix44::identity();
    }
    return product(axisRotation(1, angles.y), axisRotation(0, angles.x), axisRotation(2, angles.z));
}

// Goes through the quaternion of the half angle. The axis must have unit length, or the result is
// not a pure rotation; a zero axis gives the identity. A turn of pi/2 about +Y has y = w = 0.707,
// so m[0][2] becomes 1 and m[0][0] becomes 0, which carries +Z to +X.
Matrix44 axisAngleMatrix(float angle, const Vector4& axis) {
    if (lengthSq(axis) == 0.0f) {
        return Matrix44::identity();
    }
    const float s = std::sin(angle * 0.5f);
    const float x = axis.x * s, y = axis.y * s, z = axis.z * s, w = std::cos(angle * 0.5f);
    Matrix44 m = Matrix44::identity();
    m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m.m[0][1] = 2.0f * (x * y - z * w);
    m.m[0][2] = 2.0f * (x * z + y * w);
    m.m[1][0] = 2.0f * (x * y + z * w);
    m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m.m[1][2] = 2.0f * (y * z - x * w);
    m.m[2][0] = 2.0f * (x * z - y * w);
    m.m[2][1] = 2.0f * (y * z + x * w);
    m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return m;
}

// Projects the point on the segment and clamps the fraction to its ends; a degenerate segment
// counts as its start. The return value is a squared distance, so callers compare it with a
// squared radius.
float closestPointOnSegment(const Vector4& point, const Vector4& segStart, const Vector4& segEnd,
                            Vector4* closest) {
    const Vector4 d = sub(segEnd, segStart);
    const float len2 = lengthSq(d);
    Vector4 c = segStart;
    if (len2 > kDegenerate) {
        c = add(segStart, mul(d, clamp01(dot(sub(point, segStart), d) / len2)));
    }
    put(closest, c);
    return lengthSq(sub(point, c));
}

// Finds the fractions s along p0-p1 and t along q0-q1 at which the segments are nearest, and
// returns the squared distance there. It solves for the infinite lines first and then pulls the
// result back into both segments.
float closestPointsOfSegments(const Vector4& p0, const Vector4& p1, const Vector4& q0, const Vector4& q1,
                              Vector4* onP, Vector4* onQ) {
    const Vector4 d1 = sub(p1, p0);
    const Vector4 d2 = sub(q1, q0);
    const Vector4 r = sub(p0, q0);
    const float a = dot(d1, d1);
    const float e = dot(d2, d2);
    const float f = dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    // Both segments are points, so s and t stay 0.
    if (a <= kDegenerate && e <= kDegenerate) {
    } else if (a <= kDegenerate) {
        t = clamp01(f / e);
    } else {
        const float c = dot(d1, r);
        if (e <= kDegenerate) {
            s = clamp01(-c / a);
        } else {
            const float b = dot(d1, d2);
            const float denom = a * e - b * b;
            // A zero denominator means parallel lines, where many pairs are equally near; s = 0 is
            // as good as any start, and t and the clamping below settle the rest.
            s = denom != 0.0f ? clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t moves the point on the second segment, so s must be solved again for that
            // end. For (0,0,0)-(4,0,0) against (1,2,0)-(1,5,0), t comes out as -6/9 and becomes 0,
            // s is 4/16 = 0.25, and the squared distance is 4.
            if (t < 0.0f) {
                t = 0.0f;
                s = clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = clamp01((b - c) / a);
            }
        }
    }
    const Vector4 cp = add(p0, mul(d1, s));
    const Vector4 cq = add(q0, mul(d2, t));
    put(onP, cp);
    put(onQ, cq);
    return lengthSq(sub(cp, cq));
}

// The ends of each interval may come in either order, and touching ends count as overlap: 3..1 and
// 2..5 share 2..3. The range outputs are written just on success, and a NaN end is reported as no
// overlap.
bool overlapIntervals(float a0, float a1, float b0, float b1, float* rangeMin, float* rangeMax) {
    if (a0 > a1) {
        std::swap(a0, a1);
    }
    if (b0 > b1) {
        std::swap(b0, b1);
    }
    if (!(a0 <= b1 && a1 >= b0)) {
        return false;
    }
    if (rangeMin != nullptr) {
        *rangeMin = std::max(a0, b0);
    }
    if (rangeMax != nullptr) {
        *rangeMax = std::min(a1, b1);
    }
    return true;
}

// A start with negative w is unset, so such a shape counts as still whatever the start's other
// components hold.
bool hasMoved(const CollisionShape& shape) {
    return shape.startPosition.w >= 0.0f && lengthSq(sub(shape.position, shape.startPosition)) > 0.0f;
}

// Decides whether the shape is small enough for the grid and, if so, stores its cell. When inGrid
// ends up 0, gridCell and gridCellSum may hold old values, so inGrid must be checked before they
// are used.
void updateGridCell(CollisionShape& shape) {
    shape.inGrid = 0;
    if (!(collisionGridCellSize > 0.0f) || shape.kind < CollSphere || shape.kind > CollSweptSphere) {
        return;
    }
    float size = 0.0f;
    float limit = collisionGridCellSize;
    switch (shape.kind) {
    case CollSphere:
    case CollSweptSphere:
        size = 2.0f * shape.size[0];
        break;
    case CollCapsule:
        // size[1] is the height including the caps; a capsule lower than its diameter is measured
        // by the diameter instead.
        size = std::max(2.0f * shape.size[0], shape.size[1]);
        break;
    case CollFan:
        size = std::max(2.0f * shape.size[0], shape.size[1]);
        limit = collisionGridLimit;
        break;
    default:
        size = std::max({shape.size[0], shape.size[1], shape.size[2]});
        limit = collisionGridLimit;
        break;
    }
    // Written as a negated comparison so that a NaN size also stays out. With a cell of 5, a
    // sphere of diameter 4 goes on, while a box with a side of 4 exceeds 3.54 and does not.
    if (!(limit > size)) {
        return;
    }
    // For a moving shape the path length is added to the size, so a fast small shape is left out
    // of the grid.
    shape.inGrid =
        hasMoved(shape) ? (limit > std::sqrt(lengthSq(sub(shape.position, shape.startPosition))) + size) : 1;
    if (shape.inGrid == 0) {
        return;
    }
    const float p[3] = {shape.position.x, shape.position.y, shape.position.z};
    // A NaN position or one beyond the cells an int holds (with their sum) stays out of the grid.
    constexpr float kCellRange = 536870912.0f;
    for (const float v : p) {
        if (!(std::fabs(v / collisionGridCellSize) < kCellRange)) {
            shape.inGrid = 0;
            return;
        }
    }
    shape.gridCellSum = 0;
    for (int i = 0; i < 3; ++i) {
        // The cast truncates towards zero, so positive positions get 1 added to keep the cells
        // either side of 0 apart. With a cell of 5, 7 gives 1 + 1 = 2, 3 gives 1, -3 gives 0 and
        // -7 gives -1.
        shape.gridCell[i] = static_cast<std::int32_t>(p[i] / collisionGridCellSize) + (p[i] > 0.0f ? 1 : 0);
        // Sum of absolute indices. The range check above keeps three of them within an int.
        shape.gridCellSum += std::abs(shape.gridCell[i]);
    }
}

// Finds where a segment crosses a rectangle from its front, the side the normal points to. The
// corners must run round the perimeter; point is written just on a hit.
bool intersectSegmentRectangle(const Vector4 (&corners)[4], const Vector4& normal, const Vector4& start,
                               const Vector4& end, Vector4* point) {
    const Vector4 dir = sub(end, start);
    if (dot(dir, normal) > 0.0f) {
        return false;
    }
    const Vector4 centroid = mul(add(add(corners[0], corners[1]), add(corners[2], corners[3])), 0.25f);
    const float t = dot(sub(centroid, end), normal);
    const float m = dot(sub(centroid, start), normal);
    // Start and end must lie strictly on opposite sides of the plane. A segment that begins or
    // ends exactly on it is a miss.
    if (t * m >= 0.0f) {
        return false;
    }
    // Fraction of the path up to the plane. With the start 3 in front and the end 1 behind, it is
    // 3 / 4.
    const float f = std::fabs(m) / (std::fabs(t) + std::fabs(m));
    Vector4 hit = add(start, mul(dir, f));
    for (int k = 0; k < 4; ++k) {
        const Vector4 edge = normalized(sub(corners[(k + 1) % 4], corners[k]));
        // Each edge direction bounds one side of the rectangle, measured from the corner where the
        // edge starts. That works because the corners are right angles, and it does not depend on
        // the winding.
        if (dot(edge, sub(hit, corners[k])) < 0.0f) {
            return false;
        }
    }
    hit.w = start.w;
    put(point, hit);
    return true;
}

bool intersectSegmentBox(const CollisionShape& box, const Vector4& start, const Vector4& end,
                         Vector4* entryPoint, Vector4* faceNormal) {
    // Cheap rejection before the matrix inversion: the start must be within the path length plus a
    // bound on the box's size from the box centre.
    const float reach = std::sqrt(lengthSq(sub(end, start))) +
                        std::max({box.size[0], box.size[1], box.size[2]}) * 0.5f * 1.414f;
    if (lengthSq(sub(box.position, start)) > reach * reach) {
        return false;
    }
    const Matrix44 inverse = inverseOf(box.rotationMatrix);
    const Vector4 s = toBoxSpace(box, inverse, start);
    const Vector4 e = toBoxSpace(box, inverse, end);
    const Vector4 dir = sub(e, s);
    float half[3];
    unscaledHalf(box, half);
    for (const BoxFace& face : boxFaceTable) {
        // A segment can enter just through faces that look against its direction. One that starts
        // inside the box therefore finds no entry, and one of zero length skips every face.
        if (!(dot(face.normal, dir) < 0.0f)) {
            continue;
        }
        Vector4 corners[4];
        faceCorners(face, half, corners);
        Vector4 hit;
        if (intersectSegmentRectangle(corners, face.normal, s, e, &hit)) {
            put(entryPoint, fromBoxSpace(box, hit, start.w));
            put(faceNormal, rotate(box.rotationMatrix, face.normal));
            return true;
        }
    }
    return false;
}

// Takes the nearest point to the centre on each edge, then joins those of opposite edges. The two
// joining lines meet at the point of the rectangle nearest the centre. For corners at plus and
// minus 1 and a centre at (3, 0), one line is x = 1, the other y = 0, and they meet at (1, 0).
bool sphereTouchesRectangle(const Vector4 (&corners)[4], const Vector4& centre, float radius,
                            Vector4* closest) {
    Vector4 onEdge[4];
    for (int k = 0; k < 4; ++k) {
        closestPointOnSegment(centre, corners[k], corners[(k + 1) % 4], &onEdge[k]);
    }
    Vector4 c;
    closestPointsOfSegments(onEdge[0], onEdge[2], onEdge[1], onEdge[3], &c, nullptr);
    c.w = centre.w;
    // Strict, so a sphere that just touches the rectangle is a miss, and closest is left
    // unwritten.
    if (!(lengthSq(sub(centre, c)) < radius * radius)) {
        return false;
    }
    put(closest, c);
    return true;
}

bool overlapSphereSphere(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                         Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    const float r1 = sphereRadius(first);
    const float r2 = sphereRadius(second);
    const Vector4 d = sub(first.position, second.position);
    // Inclusive: radii 1 and 2 at distance 3 count as touching. Comparing squares avoids a square
    // root for pairs that miss.
    if (!((r1 + r2) * (r1 + r2) >= lengthSq(d))) {
        return false;
    }
    const Vector4 n = normalized(d);
    writeContact(add(second.position, mul(n, r2)), sub(first.position, mul(n, r1)), n, pointOnSecond,
                 pointOnFirst, dirSecondToFirst, dirFirstToSecond);
    return true;
}

// Reduces the capsule to the point q of its inner segment nearest the sphere centre; from there it
// is the sphere against sphere test with q as the second centre.
bool overlapSphereCapsule(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                          Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    const float rs = sphereRadius(first);
    const float rc = sphereRadius(second);
    Vector4 top, bottom, q;
    capsuleSegment(second, top, bottom);
    if (!(closestPointOnSegment(first.position, top, bottom, &q) <= (rc + rs) * (rc + rs))) {
        return false;
    }
    const Vector4 n = normalized(sub(first.position, q));
    writeContact(add(q, mul(n, rc)), sub(first.position, mul(n, rs)), n, pointOnSecond, pointOnFirst,
                 dirSecondToFirst, dirFirstToSecond);
    return true;
}

// Same reduction on both sides: the nearest points of the two inner segments act as the centres of
// two spheres.
bool overlapCapsuleCapsule(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                           Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    const float r1 = sphereRadius(first);
    const float r2 = sphereRadius(second);
    Vector4 t1, b1, t2, b2, c1, c2;
    capsuleSegment(first, t1, b1);
    capsuleSegment(second, t2, b2);
    if (!(closestPointsOfSegments(t1, b1, t2, b2, &c1, &c2) <= (r1 + r2) * (r1 + r2))) {
        return false;
    }
    const Vector4 n = normalized(sub(c1, c2));
    writeContact(add(c2, mul(n, r2)), sub(c1, mul(n, r1)), n, pointOnSecond, pointOnFirst, dirSecondToFirst,
                 dirFirstToSecond);
    return true;
}

bool overlapSphereFan(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                      Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    Vector4 top, bottom, q;
    fanAxis(second, top, bottom);
    closestPointOnSegment(first.position, top, bottom, &q);
    return sphereAgainstFan(first.position, sphereRadius(first), q, second, pointOnSecond, pointOnFirst,
                            dirSecondToFirst, dirFirstToSecond);
}

// Replaces the capsule with a sphere at the point of its segment nearest the fan's axis, and
// passes on the matching axis point as q.
bool overlapCapsuleFan(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                       Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    Vector4 ct, cb, ft, fb, pc, q;
    capsuleSegment(first, ct, cb);
    fanAxis(second, ft, fb);
    closestPointsOfSegments(ct, cb, ft, fb, &pc, &q);
    return sphereAgainstFan(pc, sphereRadius(first), q, second, pointOnSecond, pointOnFirst, dirSecondToFirst,
                            dirFirstToSecond);
}

bool overlapSphereBox(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                      Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    return sphereAgainstBox(first.position, sphereRadius(first), second, pointOnSecond, pointOnFirst,
                            dirSecondToFirst, dirFirstToSecond);
}

bool overlapCapsuleBox(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                       Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    // Two passes. The first treats the capsule as a sphere of its half height to find a box point
    // near it; the second puts a sphere of the true radius at the segment point nearest that one.
    // The outputs come from the second pass alone.
    Vector4 near;
    if (!sphereAgainstBox(first.position, first.scale.y * first.size[1] * 0.5f, second, &near, nullptr,
                          nullptr, nullptr)) {
        return false;
    }
    Vector4 top, bottom, centre;
    capsuleSegment(first, top, bottom);
    closestPointOnSegment(near, top, bottom, &centre);
    centre.w = first.position.w;
    return sphereAgainstBox(centre, sphereRadius(first), second, pointOnSecond, pointOnFirst,
                            dirSecondToFirst, dirFirstToSecond);
}

// The fan is tested as a sphere of its radius, then the box centre's world y must be within the
// fan's height. The outputs may already be filled when the height check fails, so read them just
// after a true result.
bool overlapFanBox(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                   Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    if (!sphereAgainstBox(first.position, sphereRadius(first), second, pointOnSecond, pointOnFirst,
                          dirSecondToFirst, dirFirstToSecond)) {
        return false;
    }
    const float halfH = first.scale.y * first.size[1] * 0.5f;
    return second.position.y >= first.position.y - halfH && second.position.y <= first.position.y + halfH;
}

// Compares centre distance with the summed radii, then the height ranges along world y. The
// contact outputs are not written, even on a hit.
bool overlapFanFan(const CollisionShape& first, const CollisionShape& second, Vector4*, Vector4*, Vector4*,
                   Vector4*) {
    const float r1 = sphereRadius(first);
    const float r2 = sphereRadius(second);
    if (lengthSq(sub(first.position, second.position)) > (r1 + r2) * (r1 + r2)) {
        return false;
    }
    const float h1 = first.scale.y * first.size[1] * 0.5f;
    const float h2 = second.scale.y * second.size[1] * 0.5f;
    return overlapIntervals(first.position.y - h1, first.position.y + h1, second.position.y - h2,
                            second.position.y + h2, nullptr, nullptr);
}

// Compares the boxes' ranges on each world axis; one separated axis is enough for a miss. Contact
// outputs are not written. overlapCorrectedShapes sends rotated boxes elsewhere, so on that route
// the rotation matrix here is the identity.
bool overlapAlignedBoxes(const CollisionShape& first, const CollisionShape& second, Vector4*, Vector4*,
                         Vector4*, Vector4*) {
    auto extents = [](const CollisionShape& box) {
        const Vector4 e = rotate(rotationMatrixZXY(box.rotation), scaledHalfExtents(box));
        return Vector4{std::fabs(e.x), std::fabs(e.y), std::fabs(e.z), 0.0f};
    };
    const Vector4 e1 = extents(first);
    const Vector4 e2 = extents(second);
    const float p1[3] = {first.position.x, first.position.y, first.position.z};
    const float p2[3] = {second.position.x, second.position.y, second.position.z};
    const float h1[3] = {e1.x, e1.y, e1.z};
    const float h2[3] = {e2.x, e2.y, e2.z};
    for (int i = 0; i < 3; ++i) {
        if (!overlapIntervals(p1[i] - h1[i], p1[i] + h1[i], p2[i] - h2[i], p2[i] + h2[i], nullptr, nullptr)) {
            return false;
        }
    }
    return true;
}

// Each box stands in as a sphere whose radius is its largest half extent: half extents 1, 2 and
// 0.5 give radius 2. The contact points lie on those spheres. Each direction snaps to the axes of
// a different box, so the two need not be opposite.
bool overlapOrientedBoxes(const CollisionShape& first, const CollisionShape& second, Vector4* pointOnSecond,
                          Vector4* pointOnFirst, Vector4* dirSecondToFirst, Vector4* dirFirstToSecond) {
    auto largest = [](const CollisionShape& box) {
        const Vector4 h = scaledHalfExtents(box);
        return std::max({h.x, h.y, h.z});
    };
    Vector4 toFirst, toSecond;
    if (!overlapSphereSphere(sphereOf(first, largest(first)), sphereOf(second, largest(second)),
                             pointOnSecond, pointOnFirst, &toFirst, &toSecond)) {
        return false;
    }
    put(dirSecondToFirst, snapToBoxAxis(first, toFirst));
    put(dirFirstToSecond, snapToBoxAxis(second, toSecond));
    return true;
}

// Rows are the lower kind and columns the higher, so the half below the diagonal is null and
// callers must order the pair first. Kinds outside the table also give null. Spheres, capsules and
// fans use one test for both box kinds, since it reads the box's rotationMatrix.
ShapePairTest shapePairTest(std::int32_t lowerKind, std::int32_t higherKind) {
    static constexpr ShapePairTest table[5][5] = {
        {overlapSphereSphere, overlapSphereCapsule, overlapSphereFan, overlapSphereBox, overlapSphereBox},
        {nullptr, overlapCapsuleCapsule, overlapCapsuleFan, overlapCapsuleBox, overlapCapsuleBox},
        {nullptr, nullptr, overlapFanFan, overlapFanBox, overlapFanBox},
        {nullptr, nullptr, nullptr, overlapAlignedBoxes, overlapOrientedBoxes},
        {nullptr, nullptr, nullptr, nullptr, overlapOrientedBoxes},
    };
    if (lowerKind < CollSphere || lowerKind > CollOrientedBox || higherKind < CollSphere ||
        higherKind > CollOrientedBox) {
        return nullptr;
    }
    return table[lowerKind - 1][higherKind - 1];
}

SegmentTest segmentTest(std::int32_t kind) {
    return kind == CollBox || kind == CollOrientedBox ? &intersectSegmentBox : nullptr;
}

namespace {

// How far from its centre a shape can reach, or -1 for kinds without pair tests. Relies on
// rotationMatrix being a rotation, as the record defines it.
float shapeReach(const CollisionShape& s) {
    // The absolute value keeps a negative scale from shrinking the reach.
    const float r = std::fabs(sphereRadius(s));
    switch (s.kind) {
    case CollSphere:
    case CollSweptSphere:
        return r;
    case CollCapsule: {
        // The box test also takes a capsule as the sphere of its half height.
        const float halfHeight = s.scale.y * s.size[1] * 0.5f;
        return std::max(std::max(0.0f, halfHeight - sphereRadius(s)) + r, std::fabs(halfHeight));
    }
    case CollFan:
        return r + std::fabs(s.scale.y * s.size[1] * 0.5f);
    case CollBox:
    case CollOrientedBox:
        // Half the box's diagonal, which holds for any rotation.
        return std::sqrt(lengthSq(scaledHalfExtents(s)));
    default:
        return -1.0f;
    }
}

bool isBoxKind(std::int32_t kind) {
    return kind == CollBox || kind == CollOrientedBox;
}

float largestCoordinate(const Vector4& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

} // namespace

ShapeReach shapeReachOf(const CollisionShape& s) {
    ShapeReach out;
    float radius = shapeReach(s);
    Vector4 centre = s.position;
    // The sweep correction may put the shape anywhere on this frame's path.
    if (s.startPosition.w >= 0.0f) {
        const Vector4 d = sub(s.startPosition, s.position);
        const float lengthSquared = lengthSq(d);
        if (lengthSquared != 0.0f) {
            // NaN stays NaN here, so such a shape is never rejected early.
            centre = add(s.position, mul(d, 0.5f));
            radius += 0.5f * std::sqrt(lengthSquared);
        }
    }
    out.centre[0] = centre.x;
    out.centre[1] = centre.y;
    out.centre[2] = centre.z;
    out.box = isBoxKind(s.kind) ? 1 : 0;
    if (radius >= 0.0f) {
        // A box takes a sphere centre anywhere in its slabs widened by the radius and 1 %: its
        // partner counts sqrt 3 times. Two boxes need less; this bound covers them too.
        constexpr float kSqrt3 = 1.7320508f;
        // Rounding error grows with the coordinates, so the margin does too: at 10000 it is 0.1.
        const float slack = 1e-5f * largestCoordinate(centre);
        // reach[0] is the shape's own reach, with the extra 1 % if it is a box; reach[1] is the
        // larger figure for when its partner is a box.
        out.reach[0] = radius * (out.box != 0 ? 1.01f : 1.0f) * 1.001f + slack;
        out.reach[1] = radius * (1.01f * kSqrt3) * 1.001f + slack;
    }
    // Only a side that the sweep correction and the capsule conversion leave alone keeps its cell.
    out.inGrid = s.inGrid != 0 && s.kind != CollSweptSphere && !hasMoved(s) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        out.gridCell[i] = s.gridCell[i];
    }
    out.gridCellSum = s.gridCellSum;
    return out;
}

// The early check has to err towards keeping a pair, because a pair it rejects gets no exact test.
bool testShapeOverlap(const CollisionShape& a, const CollisionShape& b, Vector4* pointOnB, Vector4* pointOnA,
                      Vector4* dirBtoA, Vector4* dirAtoB) {
    // Most pairs of a pass are far apart: reject them before any copy is made.
    if (shapesApart(shapeReachOf(a), shapeReachOf(b))) {
        return false;
    }
    return overlapCorrectedShapes(a, b, pointOnB, pointOnA, dirBtoA, dirAtoB);
}

bool overlapCorrectedShapes(const CollisionShape& a, const CollisionShape& b, Vector4* pointOnB,
                            Vector4* pointOnA, Vector4* dirBtoA, Vector4* dirAtoB) {
    CollisionShape first = a;
    CollisionShape second = b;
    // Each side is corrected against the other's original, not its corrected copy, so the result
    // does not depend on which goes first.
    correctSweep(first, b);
    correctSweep(second, a);
    sweptSphereToCapsule(first);
    sweptSphereToCapsule(second);
    if (gridApart(first, second)) {
        return false;
    }
    for (CollisionShape* side : {&first, &second}) {
        // Must happen before the kinds are compared, because the kind selects the table entry: two
        // unrotated boxes get the axis-aligned test, and one rotated box is enough to switch to
        // the oriented one.
        if (side->kind == CollBox && isRotated(*side)) {
            side->kind = CollOrientedBox;
        }
    }
    if (second.kind < first.kind) {
        const ShapePairTest test = shapePairTest(second.kind, first.kind);
        // With the sides swapped, the outputs swap too: b is now the test's first shape, so its
        // point and direction slots receive the values for b and the caller's naming still holds.
        return test != nullptr && test(second, first, pointOnA, pointOnB, dirAtoB, dirBtoA);
    }
    const ShapePairTest test = shapePairTest(first.kind, second.kind);
    return test != nullptr && test(first, second, pointOnB, pointOnA, dirBtoA, dirAtoB);
}

} // namespace XelEngine::Component
