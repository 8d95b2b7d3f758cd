#pragma once
// Small value records of the project file: a point of a legacy hold line and a bookmark colour.
#include <string>
#include <string_view>

#include "engine/core/Math.h"

struct SerializableVector3 {
    static constexpr std::string_view kXmlName = "SerializableVector3";

    float x = 0;
    float y = 0;
    float z = 0;

    SerializableVector3() = default;
    SerializableVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    SerializableVector3(engine::Vector3 v) : x(v.x), y(v.y), z(v.z) {}
    operator engine::Vector3() const { return {x, y, z}; }

    // "[x, y, z]"
    std::string ToString() const;
    bool operator==(const SerializableVector3&) const = default;

    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("x", self.x);
        field("y", self.y);
        field("z", self.z);
    }
};

struct SerializableColor {
    static constexpr std::string_view kXmlName = "SerializableColor";

    float r = 0;
    float g = 0;
    float b = 0;

    SerializableColor() = default;
    SerializableColor(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    // The file keeps no alpha: it is dropped here and comes back as 1.
    SerializableColor(engine::Color c) : r(c.r), g(c.g), b(c.b) {}
    operator engine::Color() const { return {r, g, b, 1.0f}; }

    bool operator==(const SerializableColor&) const = default;

    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("r", self.r);
        field("g", self.g);
        field("b", self.b);
    }
};
