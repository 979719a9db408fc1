#include "engine/base/math.h"

#include <algorithm>
#include <cmath>

TRect TRect::Union(const TRect& a, const TRect& b)
{
    return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

TRect TRect::Intersect(const TRect& a, const TRect& b)
{
    return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

float TVec2::Length() const
{
    return std::sqrt(LengthSquared());
}

TVec2& TVec2::Normalize()
{
    float length = Length();
    if (length != 0)
        *this /= length;
    return *this;
}

TMat3::TMat3() : m{TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)} {}

TMat3::TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
             float m21, float m22)
    : m{TVec3(m00, m01, m02), TVec3(m10, m11, m12), TVec3(m20, m21, m22)}
{
}

TMat3& TMat3::Rotate(float radians)
{
    float c = std::cos(radians);
    float s = std::sin(radians);
    for (int row = 0; row < 2; ++row) {
        float x = m[row].x;
        float y = m[row].y;
        m[row].x = x * c - y * s;
        m[row].y = x * s + y * c;
    }
    return *this;
}

TMat3& TMat3::Scale(float s)
{
    for (int row = 0; row < 2; ++row) {
        m[row].x *= s;
        m[row].y *= s;
    }
    return *this;
}

TMat3 operator*(const TMat3& a, const TMat3& b)
{
    TMat3 result;
    for (int n = 0; n < 3; ++n)
        for (int i = 0; i < 3; ++i)
            result[n][i] = a[n][0] * b[0][i] + a[n][1] * b[1][i] + a[n][2] * b[2][i];
    return result;
}

TVec2 operator*(const TVec2& p, const TMat3& m)
{
    return TVec2(m[0][0] * p.x + m[1][0] * p.y + m[2][0], m[0][1] * p.x + m[1][1] * p.y + m[2][1]);
}

TVec2 TransformPoint(const float affine[6], const TVec2& point)
{
    return TVec2(affine[0] * point.x + affine[1] * point.y + affine[2],
                 affine[3] * point.x + affine[4] * point.y + affine[5]);
}

TMat4::TMat4()
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            m[row][col] = row == col ? 1.0f : 0.0f;
}

namespace {

// The shift of the projection centre c; a centre on the edge would divide by zero.
float CentreShift(float numerator, float c)
{
    float away = 1 - std::fabs(c);
    return away == 0 ? -10000.0f : numerator / away;
}

}  // namespace

void TMat4::SetPerspective(float nearPlane, float farPlane, float fieldOfView, float aspect,
                           const TVec2& centre)
{
    for (auto& row : m)
        for (float& value : row)
            value = 0;
    float s = std::cos(fieldOfView / 2) / std::sin(fieldOfView / 2);
    float depth = farPlane - nearPlane;
    m[0][0] = s * aspect;
    m[1][1] = s;
    m[2][0] = CentreShift(-centre.x, centre.x);
    m[2][1] = CentreShift(centre.y, centre.y);
    m[2][2] = farPlane / depth;
    m[2][3] = 1;
    m[3][2] = -nearPlane * farPlane / depth;
}
