// Physics as components on nodes. A Rigidbody2D owns one body in its scene's
// PhysicsWorld; Collider2D components on the same node or on children add
// shapes to the nearest Rigidbody2D above them (a collider with none gets a
// static body of its own). Around each fixed step the node transform and the
// body are kept in step: a node moved by code (or a tween) moves its body,
// and a dynamic body moves its node.
//
// Bodies use the node's world position and its on-screen rotation; node
// scale and facing (yaw 180) are baked into the shapes when they are built.
// Contacts reach every enabled component implementing ContactListener2D on
// the collider's node and on its rigidbody's node, after the step.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsWorld.h"

namespace tb {

class Collider2D;
class Rigidbody2D;

/// One side's view of a contact.
struct Contact2D {
  Collider2D* collider = nullptr;       // ours
  Collider2D* otherCollider = nullptr;  // null when the other side is a bare physics collider
  Collider other;                       // the other side's handle, always set
  Node* otherNode = nullptr;
  Vec2 point;
  Vec2 normal;  // from us towards the other side
  bool isTrigger = false;
};

/// Mix into a component to hear about contacts of colliders on its node.
class ContactListener2D {
 public:
  virtual ~ContactListener2D() = default;
  virtual void OnContactBegin2D(const Contact2D&) {}
  virtual void OnContactEnd2D(const Contact2D&) {}
};

namespace detail {
// A handle member that a component copy (template instantiation) does not share.
template <class H>
struct Fresh {
  H value{};
  Fresh() = default;
  Fresh(const Fresh&) {}
  Fresh& operator=(const Fresh&) { return *this; }
};
}  // namespace detail

class Rigidbody2D : public Component, public PhysicsSyncTarget {
  TB_COMPONENT(Rigidbody2D)

 public:
  // Starting values, read when the body is made (Awake).
  BodyType bodyType = BodyType::Dynamic;
  float mass = 0;  // 0: from the colliders' density
  float gravityScale = 1;
  float linearDamping = 0;
  float angularDamping = 0.05f;
  bool fixedRotation = false;
  bool bullet = false;

  Body body() const { return body_.value; }
  Vec2 position() const { return body().position(); }
  Vec2 velocity() const { return body().velocity(); }
  void SetVelocity(Vec2 v) { body().SetVelocity(v); }
  float speed() const { return body().speed(); }
  float angularVelocity() const { return body().angularVelocity(); }
  void SetAngularVelocity(float dps) { body().SetAngularVelocity(dps); }
  void AddForce(Vec2 f) { body().AddForce(f); }
  void AddImpulse(Vec2 i) { body().AddImpulse(i); }
  bool isKinematic() const { return body().isKinematic(); }
  void SetKinematic(bool on) { body().SetKinematic(on); }
  void SetBodyType(BodyType t) { body().SetType(t); }
  void SetMass(float m);
  void SetGravityScale(float s) { body().SetGravityScale(s); }
  /// Puts body and node at a world point now.
  void MovePosition(Vec2 p);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void BeforeStep() override;
  void AfterStep() override;

 private:
  PhysicsWorld* World() const;
  detail::Fresh<Body> body_;
  detail::Fresh<uint64_t> version_;
  detail::Fresh<float> angle_;  // the node's on-screen rotation at the last sync
};

class Collider2D : public Component, public PhysicsSyncTarget {
 public:
  bool isTrigger = false;
  float density = 1;
  float friction = 0.4f;
  float restitution = 0;
  Vec2 offset;  // in the node's local units

  /// Contact callbacks for code that prefers a lambda to ContactListener2D.
  std::function<void(const Contact2D&)> onContactBegin, onContactEnd;

  Collider collider() const { return collider_.value; }
  /// The rigidbody whose body holds this shape; null for a static collider of its own.
  Rigidbody2D* attachedRigidbody() const { return rigidbody_.value.get(); }
  /// Rebuilds the shape, after a change of size, offset or the node's scale.
  void Rebuild();
  bool OverlapPoint(Vec2 p) const { return collider().OverlapPoint(p); }

  void OnEnable() override;
  void OnDisable() override;
  void BeforeStep() override;

 protected:
  /// Adds the shape to `body`; `toBody` maps node-local points into body space.
  virtual Collider Build(Body body, const Mat4& toBody, const ColliderDef& def) const = 0;

 private:
  void Release();
  detail::Fresh<Collider> collider_;
  detail::Fresh<Body> ownBody_;  // static body when no Rigidbody2D is above
  detail::Fresh<Ref<Rigidbody2D>> rigidbody_;
  detail::Fresh<PhysicsWorld*> world_;  // where we are a sync target
  detail::Fresh<uint64_t> version_;
};

class BoxCollider2D : public Collider2D {
  TB_COMPONENT(BoxCollider2D)
 public:
  Vec2 size{1, 1};

 protected:
  Collider Build(Body body, const Mat4& toBody, const ColliderDef& def) const override;
};

class CircleCollider2D : public Collider2D {
  TB_COMPONENT(CircleCollider2D)
 public:
  float radius = 0.5f;

 protected:
  Collider Build(Body body, const Mat4& toBody, const ColliderDef& def) const override;
};

class PolygonCollider2D : public Collider2D {
  TB_COMPONENT(PolygonCollider2D)
 public:
  std::vector<Vec2> points;  // convex, node-local

 protected:
  Collider Build(Body body, const Mat4& toBody, const ColliderDef& def) const override;
};

class CapsuleCollider2D : public Collider2D {
  TB_COMPONENT(CapsuleCollider2D)
 public:
  enum class Direction { Vertical, Horizontal };
  Vec2 size{0.5f, 1};  // full width and height; the rounded ends lie along `direction`
  Direction direction = Direction::Vertical;

 protected:
  Collider Build(Body body, const Mat4& toBody, const ColliderDef& def) const override;
};

struct RaycastHit2D {
  Collider handle;                 // set for every hit
  Collider2D* collider = nullptr;  // null for bare physics colliders (ragdoll parts)
  Rigidbody2D* rigidbody = nullptr;
  Node* node = nullptr;
  Vec2 point, normal;
  float distance = 0, fraction = 0;
  explicit operator bool() const { return handle.IsValid(); }
};

/// Queries on a scene's world (the active scene when none is given).
class Physics2D {
 public:
  static PhysicsWorld* World(Scene* scene = nullptr);
  static Collider2D* OverlapPoint(Vec2 p, LayerMask mask = kAllLayers, Scene* scene = nullptr);
  static std::vector<Collider2D*> OverlapPointAll(Vec2 p, LayerMask mask = kAllLayers, Scene* scene = nullptr);
  /// A zero-length ray reports what lies under the origin.
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask = kAllLayers,
                              Scene* scene = nullptr);
  static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask = kAllLayers,
                                              Scene* scene = nullptr);
  /// The velocity that throws a body from `from` through `to` when it leaves at
  /// `elevation` degrees above the horizontal (towards the target's side) and only
  /// `gravity` acts on it. Empty when no throw at that angle passes the target
  /// (it lies on or above the launch line).
  static std::optional<Vec2> LaunchVelocity(Vec2 from, Vec2 to, float elevation, Vec2 gravity);
};

}  // namespace tb
