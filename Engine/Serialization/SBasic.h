#pragma once

#include "Serialization/Archive.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace GX
{
    // Small value records held by value in larger records. Each writes its own
    // version (0) in front of its floats.

    class SVector2 : public Archive
    {
    public:
        bool operator==(const SVector2&) const = default;

        SVector2() = default;
        SVector2(float x_, float y_) : x(x_), y(y_) {}
        SVector2(const glm::vec2& v) : x(v.x), y(v.y) {}
        SVector2& operator=(const glm::vec2& v)
        {
            x = v.x;
            y = v.y;
            return *this;
        }

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(x);
            data(y);
        }

        glm::vec2 getValue() const { return {x, y}; }

        float x = 0;
        float y = 0;
    };

    class SVector3 : public Archive
    {
    public:
        bool operator==(const SVector3&) const = default;

        SVector3() = default;
        SVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
        SVector3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
        SVector3& operator=(const glm::vec3& v)
        {
            x = v.x;
            y = v.y;
            z = v.z;
            return *this;
        }

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(x);
            data(y);
            data(z);
        }

        glm::vec3 getValue() const { return {x, y, z}; }

        float x = 0;
        float y = 0;
        float z = 0;
    };

    class SVector4 : public Archive
    {
    public:
        bool operator==(const SVector4&) const = default;

        SVector4() = default;
        SVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
        SVector4(const glm::vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
        SVector4& operator=(const glm::vec4& v)
        {
            x = v.x;
            y = v.y;
            z = v.z;
            w = v.w;
            return *this;
        }

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(x);
            data(y);
            data(z);
            data(w);
        }

        glm::vec4 getValue() const { return {x, y, z, w}; }

        float x = 0;
        float y = 0;
        float z = 0;
        float w = 0;
    };

    // Stored as x, y, z, then the scalar part w.
    class SQuaternion : public Archive
    {
    public:
        bool operator==(const SQuaternion&) const = default;

        SQuaternion() = default;
        SQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
        SQuaternion(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
        SQuaternion& operator=(const glm::quat& q)
        {
            x = q.x;
            y = q.y;
            z = q.z;
            w = q.w;
            return *this;
        }

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(x);
            data(y);
            data(z);
            data(w);
        }

        glm::quat getValue() const { return glm::quat(w, x, y, z); }

        float x = 0;
        float y = 0;
        float z = 0;
        float w = 0;
    };

    class SColor : public Archive
    {
    public:
        bool operator==(const SColor&) const = default;

        SColor() = default;
        SColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
        SColor(const glm::vec4& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
        SColor& operator=(const glm::vec4& c)
        {
            r = c.r;
            g = c.g;
            b = c.b;
            a = c.a;
            return *this;
        }

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(r);
            data(g);
            data(b);
            data(a);
        }

        glm::vec4 getValue() const { return {r, g, b, a}; }

        float r = 0;
        float g = 0;
        float b = 0;
        float a = 0;
    };

    // Four floats in the order the owner stores them (the texture cache).
    class SRect : public Archive
    {
    public:
        bool operator==(const SRect&) const = default;

        SRect() = default;
        SRect(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
        SRect(const glm::vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
        SRect& operator=(const glm::vec4& v)
        {
            x = v.x;
            y = v.y;
            z = v.z;
            w = v.w;
            return *this;
        }

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(x);
            data(y);
            data(z);
            data(w);
        }

        glm::vec4 getValue() const { return {x, y, z, w}; }

        float x = 0;
        float y = 0;
        float z = 0;
        float w = 0;
    };
}
