// Named physics layers (up to 16) and the matrix of which layer pairs collide.
// A collider sits on one layer; queries take a mask of layers to look at.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tb {

constexpr int kMaxPhysicsLayers = 16;
using LayerMask = uint32_t;
constexpr LayerMask kAllLayers = (1u << kMaxPhysicsLayers) - 1;

/// Bit of one layer in a mask; 0 for an index outside 0..15.
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < kMaxPhysicsLayers ? (1u << layer) : 0u; }

class PhysicsLayers {
 public:
  /// Layer 0 is "Default"; every pair collides.
  PhysicsLayers();

  /// The project-wide table every new world copies; set it up once at start-up.
  static PhysicsLayers& Project();

  /// Names a layer; false (and logged) for an index outside 0..15.
  bool SetName(int layer, std::string name);
  /// Empty for an unnamed or invalid layer.
  const std::string& Name(int layer) const;
  /// Index of the named layer, -1 when no layer has that name.
  int NameToLayer(std::string_view name) const;
  /// Mask of the named layers; unknown names are logged and left out.
  LayerMask GetMask(std::initializer_list<std::string_view> names) const;

  /// Sets whether colliders on layers a and b touch (symmetric).
  void SetCollision(int a, int b, bool collide);
  bool Collides(int a, int b) const;
  /// Layers that layer `layer` collides with.
  LayerMask CollisionMask(int layer) const { return LayerBit(layer) ? matrix_[layer] : 0u; }

 private:
  std::array<std::string, kMaxPhysicsLayers> names_;
  std::array<LayerMask, kMaxPhysicsLayers> matrix_;
};

}  // namespace tb
