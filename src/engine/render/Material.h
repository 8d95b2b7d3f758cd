#pragma once
// A material: how a surface is drawn, and the named colour and float properties the game reads
// and writes ("_Color", "_EmissionColor", "_Threshold", "_Offset", ...). Every property set can be
// read back; reading one that was never set gives black or 0, as a shader default would.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class BlendMode { Opaque, Transparent, Additive };

class Material {
public:
    // The properties the built-in shaders draw with.
    static constexpr const char* kColor = "_Color";
    static constexpr const char* kEmissionColor = "_EmissionColor";
    static constexpr const char* kThreshold = "_Threshold";  // dissolve: -0.1 solid .. 1 gone
    static constexpr const char* kAlpha = "_Alpha";

    explicit Material(std::string name = "Default", BlendMode blend = BlendMode::Opaque);

    std::string name;
    BlendMode blend;
    // Drawing order among transparent surfaces; opaque ones draw first.
    int renderQueue = 2000;
    // Multiplies "_Color" through the mesh's texture coordinates; none draws the colour alone.
    std::shared_ptr<Texture> mainTexture;

    void SetColor(const std::string& property, Color value) { colors_[property] = value; }
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { floats_[property] = value; }
    float GetFloat(const std::string& property) const;
    bool HasProperty(const std::string& property) const {
        return colors_.count(property) > 0 || floats_.count(property) > 0;
    }

    Color color() const { return GetColor(kColor); }
    void setColor(Color value) { SetColor(kColor, value); }

    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, float>& floats() const { return floats_; }

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
};

using MaterialPtr = std::shared_ptr<Material>;

// A material with `_Color` set, the common case.
MaterialPtr MakeMaterial(std::string name, Color color, BlendMode blend = BlendMode::Opaque);

}  // namespace engine
