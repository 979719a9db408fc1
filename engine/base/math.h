#pragma once

// Small value types for windows, clipping, sprite transforms and projections. All are plain
// values, copied freely; none allocates.

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive

    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    // Neither result is normalised: an empty intersection may have right below left.
    static TRect Union(const TRect& a, const TRect& b);
    static TRect Intersect(const TRect& a, const TRect& b);

    bool operator==(const TRect& other) const = default;
};

struct TPoint {
    int x = 0;
    int y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int px, int py) : x(px), y(py) {}

    bool operator==(const TPoint& other) const = default;
};

struct TVec2 {
    float x = 0;
    float y = 0;

    constexpr TVec2() = default;
    constexpr TVec2(float px, float py) : x(px), y(py) {}

    // In the header: drawing adds and scales corners of every quad it draws.
    constexpr TVec2& operator+=(const TVec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr TVec2& operator-=(const TVec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr TVec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr TVec2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    constexpr TVec2 operator-() const { return TVec2(-x, -y); }
    bool operator==(const TVec2& v) const { return x == v.x && y == v.y; }

    float Dot(const TVec2& v) const { return x * v.x + y * v.y; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const;
    // Divides by the length; a zero vector stays zero.
    TVec2& Normalize();
};

constexpr TVec2 operator+(TVec2 a, const TVec2& b) { return a += b; }
constexpr TVec2 operator-(TVec2 a, const TVec2& b) { return a -= b; }
constexpr TVec2 operator*(TVec2 a, float s) { return a *= s; }

struct TVec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr TVec3() = default;
    constexpr TVec3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    constexpr TVec3(const TVec2& v, float pz) : x(v.x), y(v.y), z(pz) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

// A 2-D transform in row-vector form: a point (x, y, 1) times the matrix; row 2 is the translation.
struct TMat3 {
    TVec3 m[3];

    TMat3();  // identity
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
          float m22);

    TVec3& operator[](int row) { return m[row]; }
    const TVec3& operator[](int row) const { return m[row]; }

    // Both post-multiply the upper-left 2 x 2 part and keep the translation.
    TMat3& Rotate(float radians);
    TMat3& Scale(float s);
};

// a * b transforms a point by a first, then by b.
TMat3 operator*(const TMat3& a, const TMat3& b);
TVec2 operator*(const TVec2& p, const TMat3& m);

// Applies the six affine numbers (a, b, c, d, e, f): x' = a x + b y + c, y' = d x + e y + f.
TVec2 TransformPoint(const float affine[6], const TVec2& point);

struct TMat4 {
    float m[4][4];

    TMat4();  // identity

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }

    // A perspective projection whose centre (cx, cy in -1..1) is shifted off the axis.
    void SetPerspective(float nearPlane, float farPlane, float fieldOfView, float aspect,
                        const TVec2& centre);
};
