// Float 3x3 and 4x4 matrices. Vectors are rows multiplied from the left, so a 4x4 matrix holds
// its translation in row 3 and goes to GL as it is stored.
#pragma once

#include <cmath>

#include "engine/foundation/coreVector.h"

struct coreMatrix3 final
{
    // Element (i, j) is float j of row i.
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    constexpr bool operator==(const coreMatrix3& other) const = default;

    static constexpr coreMatrix3 Identity() { return {}; }

    constexpr coreMatrix3 operator*(const coreMatrix3& b) const
    {
        coreMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }
    constexpr coreMatrix3 Transposed() const
    {
        coreMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
        return r;
    }
    constexpr float Determinant() const
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

// Row vector times matrix.
constexpr coreVector3 operator*(const coreVector3& v, const coreMatrix3& a)
{
    return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0], v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1], v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}

struct coreMatrix4 final
{
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

    constexpr bool operator==(const coreMatrix4& other) const = default;

    static constexpr coreMatrix4 Identity() { return {}; }
    static constexpr coreMatrix4 Translation(const coreVector3& v)
    {
        coreMatrix4 r;
        r.m[3][0] = v.x;
        r.m[3][1] = v.y;
        r.m[3][2] = v.z;
        return r;
    }
    static constexpr coreMatrix4 Scaling(const coreVector3& v)
    {
        coreMatrix4 r;
        r.m[0][0] = v.x;
        r.m[1][1] = v.y;
        r.m[2][2] = v.z;
        return r;
    }

    constexpr coreMatrix4 operator*(const coreMatrix4& b) const
    {
        coreMatrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
        return r;
    }
    constexpr coreMatrix4 Transposed() const
    {
        coreMatrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
        return r;
    }
    // The look-at view matrix of a camera at p looking along d with the up hint u.
    static coreMatrix4 Camera(const coreVector3& p, const coreVector3& d, const coreVector3& u)
    {
        const coreVector3 f = -d;
        const coreVector3 x = coreVector3::Cross(u, f).Normalized();
        const coreVector3 y = coreVector3::Cross(f, x).Normalized();
        coreMatrix4 r;
        r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = f.x; r.m[0][3] = 0.0f;
        r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = f.y; r.m[1][3] = 0.0f;
        r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = f.z; r.m[2][3] = 0.0f;
        r.m[3][0] = -coreVector3::Dot(x, p); r.m[3][1] = -coreVector3::Dot(y, p); r.m[3][2] = -coreVector3::Dot(f, p); r.m[3][3] = 1.0f;
        return r;
    }
    // Perspective projection for a view of w x h with the vertical field of view (radians).
    static coreMatrix4 Perspective(const coreVector2& resolution, float fieldOfView, float nearClip, float farClip)
    {
        const float c = std::tan(1.57079632679f - fieldOfView * 0.5f);
        coreMatrix4 r;
        r.m[0][0] = c * resolution.y / resolution.x;
        r.m[1][1] = c;
        r.m[2][2] = (nearClip + farClip) / (nearClip - farClip);
        r.m[2][3] = -1.0f;
        r.m[3][2] = 2.0f * nearClip * farClip / (nearClip - farClip);
        r.m[3][3] = 0.0f;
        return r;
    }
    // Pixel units with the origin at the window centre, y up.
    static coreMatrix4 Ortho(const coreVector2& resolution)
    {
        coreMatrix4 r;
        r.m[0][0] = 2.0f / resolution.x;
        r.m[1][1] = 2.0f / resolution.y;
        return r;
    }

    // The upper-left 3x3 part (rotation and scale).
    constexpr coreMatrix3 Upper3() const
    {
        coreMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j];
        return r;
    }
};

constexpr coreVector4 operator*(const coreVector4& v, const coreMatrix4& a)
{
    return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0] + v.w * a.m[3][0], v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1] + v.w * a.m[3][1],
            v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2] + v.w * a.m[3][2], v.x * a.m[0][3] + v.y * a.m[1][3] + v.z * a.m[2][3] + v.w * a.m[3][3]};
}

static_assert(sizeof(coreMatrix3) == 36u && sizeof(coreMatrix4) == 64u, "matrices go to GL as plain floats");
