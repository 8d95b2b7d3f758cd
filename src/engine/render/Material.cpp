/*
 * Stores a material's named colours and floats in maps, with defaults for names that were never
 * set.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string name_, BlendMode blend_) : name(std::move(name_)), blend(blend_) {
    // Decided only at construction: assigning `blend` later leaves renderQueue as it was.
    if (blend != BlendMode::Opaque) renderQueue = 3000;
    colors_[kColor] = Color::white();
}

Color Material::GetColor(const std::string& property) const {
    // Using find rather than operator[] keeps a read from creating the property and changing
    // HasProperty.
    auto it = colors_.find(property);
    return it != colors_.end() ? it->second : Color(0, 0, 0, 0);
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it != floats_.end() ? it->second : 0.0f;
}

MaterialPtr MakeMaterial(std::string name, Color color, BlendMode blend) {
    auto material = std::make_shared<Material>(std::move(name), blend);
    material->setColor(color);
    return material;
}

}  // namespace engine
