// 2D physics on Box2D 2.4. One PhysicsWorld per scene steps at a fixed 1/60 s.
// Bodies, colliders and joints are reached through small handles that carry a
// generation: a handle to something destroyed reads as invalid and every call
// on it does nothing, instead of following a dangling Box2D pointer.
// Contacts are gathered during the step and delivered after it, so a contact
// callback may freely create or destroy bodies.
// Units are metres (a grid cell is 1.425 wide); angles are degrees, as in the
// rest of the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsLayers.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Joint;
class b2Shape;

namespace tb {

class Component;
class PhysicsWorld;

enum class BodyType { Static, Kinematic, Dynamic };

struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live body
  bool operator==(const BodyId&) const = default;
};
struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const ColliderId&) const = default;
};
struct JointId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const JointId&) const = default;
};

/// How a body starts; fill the fields you need, the rest are sensible.
struct BodyDef {
  BodyType type = BodyType::Dynamic;
  Vec2 position;
  float rotation = 0;  // degrees
  Vec2 velocity;
  float angularVelocity = 0;  // degrees per second
  float linearDamping = 0;
  float angularDamping = 0.05f;
  float gravityScale = 1;
  bool fixedRotation = false;
  bool bullet = false;
  int layer = 0;  // layer of colliders that do not choose their own
  void* userData = nullptr;
  Component* component = nullptr;  // the Rigidbody2D that owns it, if any
};

/// Material and placement of one collider.
struct ColliderDef {
  float density = 1;
  float friction = 0.4f;
  float restitution = 0;
  bool isTrigger = false;
  int layer = -1;      // -1: the body's layer (and follow it when it changes)
  int16_t group = 0;   // colliders sharing a negative group never touch each other
  Vec2 offset;         // box and circle centre in body space
  float rotation = 0;  // box rotation in body space, degrees
  void* userData = nullptr;
  Component* component = nullptr;  // the Collider2D that owns it, if any
};

class Collider;

/// Handle to a body; cheap to copy, inert once the body is gone.
class Body {
 public:
  Body() = default;
  Body(PhysicsWorld* world, BodyId id) : world_(world), id_(id) {}

  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }
  BodyId id() const { return id_; }
  PhysicsWorld* world() const { return world_; }
  bool operator==(const Body& o) const { return world_ == o.world_ && id_ == o.id_; }

  BodyType type() const;
  void SetType(BodyType type);
  bool isKinematic() const { return type() == BodyType::Kinematic; }
  /// The kinematic switch: on makes it kinematic, off makes it dynamic again.
  void SetKinematic(bool on);

  Vec2 position() const;
  float rotation() const;  // degrees
  void SetPosition(Vec2 p);
  void SetRotation(float degrees);
  void SetTransform(Vec2 p, float degrees);
  Vec2 WorldPoint(Vec2 local) const;
  Vec2 LocalPoint(Vec2 world) const;

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float speed() const { return velocity().Length(); }
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);

  /// A force acting during the next step only (newtons), at the centre of mass.
  void AddForce(Vec2 force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint);
  /// An instant change of momentum.
  void AddImpulse(Vec2 impulse);
  void AddImpulseAtPosition(Vec2 impulse, Vec2 worldPoint);
  void AddTorque(float torque);

  float mass() const;
  /// Sets the mass, keeping the centre and scaling the rotational inertia along.
  void SetMass(float mass);
  float gravityScale() const;
  void SetGravityScale(float scale);
  bool IsAwake() const;
  void SetAwake(bool awake);
  bool enabled() const;
  /// A disabled body takes no part in the simulation, contacts or queries.
  void SetEnabled(bool on);
  int layer() const;
  /// Moves the body and every collider that follows its layer.
  void SetLayer(int layer);
  void* userData() const;
  void SetUserData(void* data);
  Component* component() const;

  Collider AddBox(Vec2 halfSize, const ColliderDef& def = {});
  Collider AddCircle(float radius, const ColliderDef& def = {});
  /// Convex polygon in body space; more than 8 points are split into a fan.
  Collider AddPolygon(std::span<const Vec2> points, const ColliderDef& def = {});
  /// A stadium from a to b (body space): two circles and the box between them.
  Collider AddCapsule(Vec2 a, Vec2 b, float radius, const ColliderDef& def = {});

  /// Destroys the body, its colliders and its joints.
  void Destroy();
  /// The Box2D body, for what this wrapper does not cover; null when invalid.
  b2Body* b2() const;

 private:
  PhysicsWorld* world_ = nullptr;
  BodyId id_;
};

/// Handle to a collider (one or more Box2D fixtures on a body).
class Collider {
 public:
  Collider() = default;
  Collider(PhysicsWorld* world, ColliderId id) : world_(world), id_(id) {}

  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }
  ColliderId id() const { return id_; }
  bool operator==(const Collider& o) const { return world_ == o.world_ && id_ == o.id_; }

  Body body() const;
  int layer() const;
  void SetLayer(int layer);
  bool isTrigger() const;
  void SetTrigger(bool on);
  void SetFriction(float f);
  void SetRestitution(float r);
  void* userData() const;
  void SetUserData(void* data);
  Component* component() const;
  /// True when the world point lies inside this collider.
  bool OverlapPoint(Vec2 p) const;
  void Destroy();

 private:
  PhysicsWorld* world_ = nullptr;
  ColliderId id_;
};

/// Handle to a joint; Box2D removes joints with their bodies, the handle notices.
class Joint {
 public:
  Joint() = default;
  Joint(PhysicsWorld* world, JointId id) : world_(world), id_(id) {}
  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }
  /// Relative angle of a revolute joint, degrees.
  float angle() const;
  void Destroy();
  b2Joint* b2() const;

 private:
  PhysicsWorld* world_ = nullptr;
  JointId id_;
};

struct RevoluteJointDef {
  Vec2 anchor;  // world point both bodies turn about
  bool enableLimit = false;
  float lowerAngle = 0;  // degrees, relative to the angle at creation
  float upperAngle = 0;
  bool collideConnected = false;
};

/// A collider pair that started (or stopped) touching during the last step.
struct ContactEvent {
  Collider a, b;
  Vec2 point;   // first contact point; zero for triggers
  Vec2 normal;  // from a towards b; zero for triggers
  bool isTrigger = false;
  /// The collider of the pair that is not `self`.
  Collider Other(const Collider& self) const { return self == a ? b : a; }
};

struct RaycastHit {
  Collider collider;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;  // of the cast length
  explicit operator bool() const { return collider.IsValid(); }
};

/// Keeps something (a node, a component) in step with the simulation.
class PhysicsSyncTarget {
 public:
  virtual ~PhysicsSyncTarget() = default;
  virtual void BeforeStep() {}
  virtual void AfterStep() {}
};

/// A scene service: `scene.Service<PhysicsWorld>()` is the scene's world.
class PhysicsWorld : public SceneService {
 public:
  static constexpr float kFixedStep = 1.0f / 60.0f;
  using ContactCallback = std::function<void(const ContactEvent&)>;

  explicit PhysicsWorld(Vec2 gravity = {0, -9.81f}, const PhysicsLayers& layers = PhysicsLayers::Project());
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  int velocityIterations = 8;
  int positionIterations = 3;
  /// Swept collision, so a fast body cannot pass through a thin one. Steps in
  /// which nothing moves far enough to tunnel skip the sweep.
  bool continuousPhysics = true;
  /// Queries report trigger colliders too.
  bool queriesHitTriggers = true;
  /// A ray that starts inside a collider hits it at distance 0.
  bool queriesStartInColliders = true;

  /// Sync targets, one fixed step of dt seconds, sync targets again, then contact delivery.
  void FixedUpdate(float dt) override;
  void AddSyncTarget(PhysicsSyncTarget* t) { sync_.push_back(t); }
  void RemoveSyncTarget(PhysicsSyncTarget* t);
  /// Set by the component layer once it listens for contacts on this world.
  bool componentContacts = false;
  Vec2 gravity() const;
  void SetGravity(Vec2 g);

  const PhysicsLayers& layers() const { return layers_; }
  /// Changes the collision matrix and re-filters existing colliders.
  void SetLayerCollision(int a, int b, bool collide);
  void SetLayerName(int layer, std::string name) { layers_.SetName(layer, std::move(name)); }

  Body CreateBody(const BodyDef& def);
  Body GetBody(BodyId id) { return Body(this, id); }
  size_t bodyCount() const;
  /// A fresh negative collision group: colliders in it never touch each other.
  int16_t NewCollisionGroup() { return --lastGroup_; }

  Joint CreateRevoluteJoint(Body a, Body b, const RevoluteJointDef& def);

  /// Listeners get events after each step; the returned id removes them.
  int AddContactBeginListener(ContactCallback fn) { return AddListener(beginListeners_, std::move(fn)); }
  int AddContactEndListener(ContactCallback fn) { return AddListener(endListeners_, std::move(fn)); }
  void RemoveContactListener(int id);

  /// First collider (on a layer in mask) containing p; invalid when none.
  Collider OverlapPoint(Vec2 p, LayerMask mask = kAllLayers);
  /// Every collider containing p; returns how many were appended.
  int OverlapPointAll(Vec2 p, LayerMask mask, std::vector<Collider>& out);
  /// Closest hit along direction within distance. A zero-length ray (distance 0
  /// or no direction) reports what lies under the origin.
  RaycastHit Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask = kAllLayers);
  /// Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask = kAllLayers);

  b2World& b2() { return *world_; }

 private:
  friend class Body;
  friend class Collider;
  friend class Joint;
  class Listener;

  struct BodySlot {
    b2Body* body = nullptr;
    uint32_t generation = 1;
    int layer = 0;
    void* userData = nullptr;
    Component* component = nullptr;
    std::vector<uint32_t> colliders;  // collider slot indices
    float thin = 0;                   // its thinnest shape (see MayTunnel)
    float reach = 0;                  // farthest point of its shapes from the body origin
  };
  /// Whether some moving body may cross the thinnest shape in one step of dt.
  bool MayTunnel(float dt) const;
  float thinnest_ = std::numeric_limits<float>::infinity();  // never grows back: removals only cost sweeps

  struct ColliderSlot {
    std::vector<b2Fixture*> fixtures;
    uint32_t generation = 1;
    uint32_t body = 0;
    int layer = 0;
    bool followsBody = true;
    bool isTrigger = false;
    int16_t group = 0;
    void* userData = nullptr;
    Component* component = nullptr;
  };
  struct JointSlot {
    b2Joint* joint = nullptr;
    uint32_t generation = 1;
  };
  struct PendingContact {
    ColliderId a, b;
    Vec2 point, normal;
    bool isTrigger = false;
    bool begin = true;
  };
  struct ListenerEntry {
    int id;
    ContactCallback fn;
  };

  BodySlot* Slot(BodyId id);
  ColliderSlot* Slot(ColliderId id);
  JointSlot* Slot(JointId id);
  ColliderId IdOf(const b2Fixture* f) const;
  Collider AddFixtures(BodyId body, const ColliderDef& def, std::span<const b2Shape* const> shapes);
  void ApplyFilter(ColliderSlot& c);
  void DestroyBody(BodyId id);
  void DestroyCollider(ColliderId id);
  void DestroyJoint(JointId id);
  void ForgetJoint(b2Joint* j);
  void Deliver();
  int AddListener(std::vector<ListenerEntry>& list, ContactCallback fn);
  bool Accepts(const ColliderSlot& c, LayerMask mask) const;

  PhysicsLayers layers_;
  std::vector<BodySlot> bodies_;
  std::vector<uint32_t> freeBodies_;
  std::vector<ColliderSlot> colliders_;
  std::vector<uint32_t> freeColliders_;
  std::vector<JointSlot> joints_;
  std::vector<uint32_t> freeJoints_;
  std::unordered_map<uint64_t, int> touching_;  // collider pair -> touching fixture pairs
  std::vector<PendingContact> pending_;
  std::vector<ListenerEntry> beginListeners_, endListeners_;
  std::vector<BodyId> deferredDestroys_;
  std::vector<PhysicsSyncTarget*> sync_;
  int nextListenerId_ = 1;
  int16_t lastGroup_ = 0;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<b2World> world_;  // declared last: destroyed before what its callbacks touch
};

}  // namespace tb
