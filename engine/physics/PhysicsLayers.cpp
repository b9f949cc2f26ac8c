/*
 * Keeps a table of layer names and one collision mask per layer, using a LayerBit of 0 as the
 * range check for indices that callers pass in. SetCollision writes both halves of a pair, so
 * Collides gives the same answer either way round.
 */
#include "engine/physics/PhysicsLayers.h"

#include <spdlog/spdlog.h>

namespace tb {

PhysicsLayers::PhysicsLayers() {
  names_[0] = "Default";
  matrix_.fill(kAllLayers);
}

PhysicsLayers& PhysicsLayers::Project() {
  static PhysicsLayers layers;
  return layers;
}

bool PhysicsLayers::SetName(int layer, std::string name) {
  if (!LayerBit(layer)) {
    spdlog::error("physics: layer {} out of range 0..{}", layer, kMaxPhysicsLayers - 1);
    return false;
  }
  names_[layer] = std::move(name);
  return true;
}

const std::string& PhysicsLayers::Name(int layer) const {
  // Static, so the returned reference stays valid after the call.
  static const std::string kNone;
  return LayerBit(layer) ? names_[layer] : kNone;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
  // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  for (int i = 0; i < kMaxPhysicsLayers; ++i)
    if (names_[i] == name) return i;
  return -1;
}

LayerMask PhysicsLayers::GetMask(std::initializer_list<std::string_view> names) const {
  LayerMask mask = 0;
  for (std::string_view n : names) {
    const int layer = NameToLayer(n);
    if (layer < 0) {
      spdlog::warn("physics: no layer named \"{}\"", n);
      continue;
    }
    mask |= LayerBit(layer);
  }
  return mask;
}

void PhysicsLayers::SetCollision(int a, int b, bool collide) {
  if (!LayerBit(a) || !LayerBit(b)) {
    spdlog::error("physics: layer pair ({}, {}) out of range", a, b);
    return;
  }
  if (collide) {
    matrix_[a] |= LayerBit(b);
    matrix_[b] |= LayerBit(a);
  } else {
    matrix_[a] &= ~LayerBit(b);
    matrix_[b] &= ~LayerBit(a);
  }
}

// An index out of range on either side yields 0 and so false.
bool PhysicsLayers::Collides(int a, int b) const { return (CollisionMask(a) & LayerBit(b)) != 0; }

}  // namespace tb
