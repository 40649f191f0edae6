// Float vectors of two, three and four components.
#pragma once

#include <cmath>

// The operators return new values worked out component by component, so expressions chain without
// touching their operands, and the compound forms assign through the matching binary operator. A
// default vector is all zeros. Each larger type can be built from the next smaller one plus a
// component, and xy() and xyz() cut it back. Length() is the root of LengthSq(), and Normalized()
// divides by Length(). Division has no guard for zero.
struct coreVector2 final
{
    float x = 0.0f, y = 0.0f;

    constexpr coreVector2() = default;
    constexpr coreVector2(float valueX, float valueY) : x(valueX), y(valueY) {}

    // Exact comparison without tolerance: 0.0 equals -0.0, and a NaN component makes a vector
    // unequal even to itself. The memcmp checks in CoreGraphics decide both cases the other way.
    constexpr bool operator==(const coreVector2& other) const = default;
    constexpr coreVector2 operator+(const coreVector2& v) const { return {x + v.x, y + v.y}; }
    constexpr coreVector2 operator-(const coreVector2& v) const { return {x - v.x, y - v.y}; }
    // Multiplies component by component: (2, 3) * (4, 5) is (8, 15), while Dot gives 23.
    constexpr coreVector2 operator*(const coreVector2& v) const { return {x * v.x, y * v.y}; }
    constexpr coreVector2 operator/(const coreVector2& v) const { return {x / v.x, y / v.y}; }
    constexpr coreVector2 operator*(float f) const { return {x * f, y * f}; }
    constexpr coreVector2 operator/(float f) const { return {x / f, y / f}; }
    constexpr coreVector2 operator-() const { return {-x, -y}; }
    coreVector2& operator+=(const coreVector2& v) { return *this = *this + v; }
    coreVector2& operator-=(const coreVector2& v) { return *this = *this - v; }
    coreVector2& operator*=(float f) { return *this = *this * f; }

    // Enough for comparing distances without a root. Components above about 1.8e19 overflow to
    // infinity when squared.
    constexpr float LengthSq() const { return x * x + y * y; }
    float Length() const { return std::sqrt(LengthSq()); }
    // A zero vector stays zero instead of becoming NaN.
    coreVector2 Normalized() const
    {
        const float length = Length();
        // (3, 4) has length 5 and becomes (0.6, 0.8). A NaN length fails the comparison too, so it
        // also yields the zero vector.
        return length > 0.0f ? *this / length : coreVector2();
    }
    constexpr float Min() const { return x < y ? x : y; }
    constexpr float Max() const { return x > y ? x : y; }

    static constexpr float Dot(const coreVector2& a, const coreVector2& b) { return a.x * b.x + a.y * b.y; }
};

struct coreVector3 final
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr coreVector3() = default;
    constexpr coreVector3(float valueX, float valueY, float valueZ) : x(valueX), y(valueY), z(valueZ) {}
    constexpr coreVector3(const coreVector2& v, float valueZ) : x(v.x), y(v.y), z(valueZ) {}

    constexpr bool operator==(const coreVector3& other) const = default;
    constexpr coreVector3 operator+(const coreVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr coreVector3 operator-(const coreVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr coreVector3 operator*(const coreVector3& v) const { return {x * v.x, y * v.y, z * v.z}; }
    constexpr coreVector3 operator/(const coreVector3& v) const { return {x / v.x, y / v.y, z / v.z}; }
    constexpr coreVector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    constexpr coreVector3 operator/(float f) const { return {x / f, y / f, z / f}; }
    constexpr coreVector3 operator-() const { return {-x, -y, -z}; }
    coreVector3& operator+=(const coreVector3& v) { return *this = *this + v; }
    coreVector3& operator-=(const coreVector3& v) { return *this = *this - v; }
    coreVector3& operator*=(float f) { return *this = *this * f; }

    constexpr coreVector2 xy() const { return {x, y}; }
    constexpr float LengthSq() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSq()); }
    coreVector3 Normalized() const
    {
        const float length = Length();
        return length > 0.0f ? *this / length : coreVector3();
    }

    static constexpr float Dot(const coreVector3& a, const coreVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The result is perpendicular to both inputs, and swapping them flips its sign: (1, 0, 0) with
    // (0, 1, 0) gives (0, 0, 1). Parallel inputs give zero, which Normalized() keeps as zero.
    static constexpr coreVector3 Cross(const coreVector3& a, const coreVector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
};

struct coreVector4 final
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr coreVector4() = default;
    constexpr coreVector4(float valueX, float valueY, float valueZ, float valueW) : x(valueX), y(valueY), z(valueZ), w(valueW) {}
    constexpr coreVector4(const coreVector3& v, float valueW) : x(v.x), y(v.y), z(v.z), w(valueW) {}

    constexpr bool operator==(const coreVector4& other) const = default;
    constexpr coreVector4 operator+(const coreVector4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr coreVector4 operator-(const coreVector4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr coreVector4 operator*(const coreVector4& v) const { return {x * v.x, y * v.y, z * v.z, w * v.w}; }
    constexpr coreVector4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    constexpr coreVector4 operator/(float f) const { return {x / f, y / f, z / f, w / f}; }

    // Drops w without dividing by it, so a projected position still needs its perspective divide.
    constexpr coreVector3 xyz() const { return {x, y, z}; }
    // w counts like the other components; use xyz() first for a purely spatial length.
    constexpr float LengthSq() const { return x * x + y * y + z * z + w * w; }
    float Length() const { return std::sqrt(LengthSq()); }

    static constexpr float Dot(const coreVector4& a, const coreVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
};

// The sizes also rule out padding, which CoreGraphics relies on when it compares vectors with
// memcmp and copies the lights as one block: three coreVector4 per light, 48 bytes, times four is
// 192.
static_assert(sizeof(coreVector2) == 8u && sizeof(coreVector3) == 12u && sizeof(coreVector4) == 16u, "vectors go to GL as plain floats");
