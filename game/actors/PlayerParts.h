// The hero's built-in pieces: the node tree a bare hero gets when no authored
// layout comes with its template (rig, number, sound channel, ragdoll), the
// handle on the number over its head, and the hit and flame effects used when
// the attack catalogue carries none.
//
// Layout: the hero's node is scaled so one local unit is a tenth of a world
// unit (the units the effects' offsets are given in); the rig hangs from a
// child at the node's origin, scaled to stand about one world unit tall in a
// 1.425-unit cell, and the number sits above the head.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer2D.h"

namespace tb {

class ChallengePlayer;
class Node;

/// The number over the hero's head: a handle on its text that compares with the text shown.
class StrengthText : public Ref<TextRenderer> {
 public:
  using Ref<TextRenderer>::Ref;
  using Ref<TextRenderer>::operator==;
  /// The text shown; empty without a text object.
  std::string str() const { return get() ? get()->text : std::string(); }
  bool operator==(std::string_view s) const { return str() == s; }
  friend std::ostream& operator<<(std::ostream& os, const StrengthText& t) { return os << '"' << t.str() << '"'; }
};

struct PlayerLayout {
  static constexpr float kNodeScale = 0.1f;    // hero node: world units per local unit
  static constexpr float kRigScale = 2.5f;     // rig node under it: a 4-unit rig stands 1 unit tall
  static constexpr float kTextHeight = 11.8f;  // number's centre above the feet, hero units
  static constexpr float kTextSize = 0.48f;    // world units
  static constexpr const char* kRigName = "Skeleton";
  static constexpr const char* kTextName = "StrengthText";
  static constexpr const char* kRagdollBone = "body";
  static constexpr int kRigSortingLayer = 1;
  static constexpr int kFxSortingLayer = 2;
  static constexpr int kTextSortingLayer = 3;
};

/// Gives the hero whatever of its pieces its template did not bring, and points its fields at them.
void BuildPlayerParts(ChallengePlayer& hero);

/// A hit burst under `parent`: a root with two particle children (sparks and dust), not yet playing.
Node* MakeHitEffect(Node* parent);
/// A short flame jet under `parent` along the parent's facing, not yet playing.
Node* MakeFlameEffect(Node* parent);
/// Starts every particle system of an effect; a node's own scale grows its particles.
void PlayEffect(Node* effect);
/// Sets the start colour of every particle system of an effect.
void SetEffectStartColor(Node* effect, Color c);

}  // namespace tb
