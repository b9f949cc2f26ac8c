/*
 * Runs a Box2D world behind small handles (Body, Collider, Joint), each an index plus a generation
 * into a slot table; Slot turns a handle into its entry, or null once the object is gone. Box2D
 * objects carry the slot index in their user data, which leads callbacks back to the tables.
 * FixedUpdate sets the order: sync targets push moves in, the step runs, targets read results
 * back, destroys queued during the step are carried out, and last the contacts that Listener
 * recorded are delivered, when the world is unlocked and may be changed. Angles are degrees
 * outside and radians inside.
 */
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace tb {
namespace {

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      return b2_dynamicBody;
  }
  return b2_dynamicBody;
}

// Gives one key whichever way round the pair arrives: (7, 3) and (3, 7) both put 3 in the high
// half and 7 in the low. Generations are left out, so the end contacts of a collider whose
// generation was just raised still find their count.
uint64_t PairKey(ColliderId a, ColliderId b) {
  if (a.index > b.index) std::swap(a, b);
  return (uint64_t{a.index} << 32) | b.index;
}

// Twice the signed area; near zero means the points do not make a polygon.
float DoubleArea(std::span<const Vec2> pts) {
  // A unit square gives 2 counter-clockwise and -2 clockwise, so callers compare the absolute
  // value.
  float s = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
    s += p.x * q.y - q.x * p.y;
  }
  return s;
}

}  // namespace

// Box2D calls back from inside the step; these only record what happened.
class PhysicsWorld::Listener : public b2ContactListener, public b2DestructionListener {
 public:
  explicit Listener(PhysicsWorld& w) : w_(w) {}

  void BeginContact(b2Contact* contact) override { Record(contact, true); }
  void EndContact(b2Contact* contact) override { Record(contact, false); }
  // Box2D destroys the joints of a destroyed body by itself; this frees their slots so that no
  // handle reaches a dead joint.
  void SayGoodbye(b2Joint* joint) override { w_.ForgetJoint(joint); }
  void SayGoodbye(b2Fixture*) override {}

 private:
  void Record(b2Contact* contact, bool begin) {
    const ColliderId a = w_.IdOf(contact->GetFixtureA());
    const ColliderId b = w_.IdOf(contact->GetFixtureB());
    if (a.generation == 0 || b.generation == 0 || a == b) return;
    const uint64_t key = PairKey(a, b);
    int& n = w_.touching_[key];
    // A capsule is three fixtures: report the collider pair, not each fixture pair.
    if (begin) {
      // A capsule on a floor may start two fixture contacts: the first takes the count from 0 to 1
      // and is reported, the second makes it 2 and stays silent. Ends count down the same way, and
      // only reaching 0 is reported.
      if (n++ > 0) return;
    } else {
      if (n <= 0) return;
      if (--n > 0) return;
      w_.touching_.erase(key);
    }
    // Colliders being destroyed still end their contacts; nobody hears about those.
    if (!w_.Slot(a) || !w_.Slot(b)) return;
    PendingContact pc;
    pc.a = a;
    pc.b = b;
    pc.begin = begin;
    pc.isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    // Sensors have no contact points and an ended contact no longer has one, so those events keep
    // the default point and normal. For a solid begin the normal runs from fixture A to B,
    // matching pc.a and pc.b.
    if (begin && !pc.isTrigger && contact->GetManifold()->pointCount > 0) {
      b2WorldManifold wm;
      contact->GetWorldManifold(&wm);
      pc.point = FromB2(wm.points[0]);
      pc.normal = FromB2(wm.normal);
    }
    w_.pending_.push_back(pc);
  }

  PhysicsWorld& w_;
};

// ---------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(Vec2 gravity, const PhysicsLayers& layers)
    : layers_(layers), listener_(std::make_unique<Listener>(*this)), world_(std::make_unique<b2World>(ToB2(gravity))) {
  world_->SetContactListener(listener_.get());
  world_->SetDestructionListener(listener_.get());
  bodies_.emplace_back();  // slot 0 stays unused so a zero id is never live
  colliders_.emplace_back();
  joints_.emplace_back();
}

PhysicsWorld::~PhysicsWorld() {
  world_->SetContactListener(nullptr);
  world_->SetDestructionListener(nullptr);
}

Vec2 PhysicsWorld::gravity() const { return FromB2(world_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 g) { world_->SetGravity(ToB2(g)); }

// Blanks the entry instead of erasing it, because a target may be removed while FixedUpdate walks
// the list by index. The blanks are erased at the start of the next FixedUpdate.
void PhysicsWorld::RemoveSyncTarget(PhysicsSyncTarget* t) {
  for (auto& s : sync_)
    if (s == t) s = nullptr;
}

void PhysicsWorld::FixedUpdate(float dt) {
  if (dt <= 0) return;
  std::erase(sync_, nullptr);
  for (size_t i = 0; i < sync_.size(); ++i)
    if (sync_[i]) sync_[i]->BeforeStep();
  // Decided after BeforeStep, which may have moved or woken bodies, so the check sees them as the
  // step will.
  world_->SetContinuousPhysics(continuousPhysics && MayTunnel(dt));
  world_->Step(dt, velocityIterations, positionIterations);
  for (size_t i = 0; i < sync_.size(); ++i)
    if (sync_[i]) sync_[i]->AfterStep();
  // Runs before Deliver, so pairs with a body destroyed during the step are not reported. A body
  // queued twice is found dead the second time and skipped.
  for (BodyId id : deferredDestroys_) DestroyBody(id);
  deferredDestroys_.clear();
  Deliver();
}

bool PhysicsWorld::MayTunnel(float dt) const {
  // Resting and slow bodies are the common case; sweeping their contacts every step
  // costs more than the rest of the step. A body that travels less than its own
  // thickness plus the thinnest shape's cannot get past the middle of anything, so
  // the plain solver still sees the overlap and pushes it back the way it came.
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody || !b->IsAwake()) continue;
    const auto index = static_cast<uint32_t>(b->GetUserData().pointer);
    if (index >= bodies_.size()) return true;
    const BodySlot& s = bodies_[index];
    // With a ball of radius 0.1 that does not spin and a thinnest shape of 0.05, the limit is
    // 0.15. At dt 0.02 a speed of 5 travels 0.1 and passes, while 10 travels 0.2 and turns
    // sweeping on. One such body is enough to turn it on for the whole world.
    const float travel = (b->GetLinearVelocity().Length() + std::fabs(b->GetAngularVelocity()) * s.reach) * dt;
    if (travel >= s.thin + thinnest_) return true;
  }
  return false;
}

namespace {

// How thin a shape is (the least distance from its middle to its rim) and how far it
// reaches from its body's origin.
void Measure(const b2Shape& shape, float& thin, float& reach) {
  if (shape.GetType() == b2Shape::e_circle) {
    const auto& c = static_cast<const b2CircleShape&>(shape);
    thin = c.m_radius;
    reach = c.m_p.Length() + c.m_radius;
    return;
  }
  if (shape.GetType() == b2Shape::e_polygon) {
    const auto& p = static_cast<const b2PolygonShape&>(shape);
    thin = std::numeric_limits<float>::infinity();
    reach = 0;
    for (int i = 0; i < p.m_count; ++i) {
      // Distance from the centroid to each edge along its outward normal. A box of half size (1,
      // 0.1) centred on the body gives 0.1 from its long sides, and its corners reach about 1.005.
      // The polygon's skin radius is then added to both.
      thin = std::min(thin, b2Dot(p.m_normals[i], p.m_vertices[i] - p.m_centroid));
      reach = std::max(reach, p.m_vertices[i].Length());
    }
    thin += p.m_radius;
    reach += p.m_radius;
    return;
  }
  // Edges and chains have no inside: anything moving may cross them.
  thin = 0;
  b2AABB box;
  shape.ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0)), 0);
  reach = std::max({box.lowerBound.Length(), box.upperBound.Length()});
}

}  // namespace

void PhysicsWorld::Deliver() {
  // Callbacks may destroy bodies (queuing end events) or add listeners; work on a snapshot.
  std::vector<PendingContact> batch;
  // Swapping leaves pending_ empty, so events raised by callbacks wait for the next FixedUpdate
  // instead of growing the list being walked.
  batch.swap(pending_);
  for (const PendingContact& pc : batch) {
    auto& list = pc.begin ? beginListeners_ : endListeners_;
    for (size_t i = 0; i < list.size(); ++i) {
      // Skip pairs whose colliders an earlier callback destroyed.
      if (!Slot(pc.a) || !Slot(pc.b)) break;
      if (!list[i].fn) continue;
      ContactEvent e{Collider(this, pc.a), Collider(this, pc.b), pc.point, pc.normal, pc.isTrigger};
      ContactCallback fn = list[i].fn;  // the callback may remove itself
      fn(e);
    }
  }
  // Removed listeners stay as blanks while the loops run and are dropped here, once no index into
  // the lists is in use.
  auto compact = [](std::vector<ListenerEntry>& l) {
    l.erase(std::remove_if(l.begin(), l.end(), [](const ListenerEntry& e) { return !e.fn; }), l.end());
  };
  compact(beginListeners_);
  compact(endListeners_);
}

int PhysicsWorld::AddListener(std::vector<ListenerEntry>& list, ContactCallback fn) {
  const int id = nextListenerId_++;
  list.push_back({id, std::move(fn)});
  return id;
}

void PhysicsWorld::RemoveContactListener(int id) {
  for (auto* list : {&beginListeners_, &endListeners_})
    for (auto& e : *list)
      if (e.id == id) e.fn = nullptr;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  layers_.SetCollision(a, b, collide);
  // Filters are stored in each fixture, so a change to the matrix has to be written again to the
  // live colliders.
  for (ColliderSlot& c : colliders_)
    if (!c.fixtures.empty()) ApplyFilter(c);
}

size_t PhysicsWorld::bodyCount() const { return bodies_.size() - 1 - freeBodies_.size(); }

// Null for index 0, an index past the table, an empty slot or one reused since. Destroying raises
// the generation by one, so an old handle {5, g} fails against a slot now at g + 1. The pointer
// lasts only until the table next grows.
PhysicsWorld::BodySlot* PhysicsWorld::Slot(BodyId id) {
  if (id.index == 0 || id.index >= bodies_.size()) return nullptr;
  BodySlot& s = bodies_[id.index];
  return s.body && s.generation == id.generation ? &s : nullptr;
}

PhysicsWorld::ColliderSlot* PhysicsWorld::Slot(ColliderId id) {
  if (id.index == 0 || id.index >= colliders_.size()) return nullptr;
  ColliderSlot& s = colliders_[id.index];
  return !s.fixtures.empty() && s.generation == id.generation ? &s : nullptr;
}

PhysicsWorld::JointSlot* PhysicsWorld::Slot(JointId id) {
  if (id.index == 0 || id.index >= joints_.size()) return nullptr;
  JointSlot& s = joints_[id.index];
  return s.joint && s.generation == id.generation ? &s : nullptr;
}

// Returns the slot's current generation, not the one the fixture was made under. While a collider
// is being destroyed, it is the emptied fixture list that makes Slot refuse this id.
ColliderId PhysicsWorld::IdOf(const b2Fixture* f) const {
  const auto index = static_cast<uint32_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
  if (index == 0 || index >= colliders_.size()) return {};
  return {index, colliders_[index].generation};
}

Body PhysicsWorld::CreateBody(const BodyDef& def) {
  if (world_->IsLocked()) {
    spdlog::error("physics: CreateBody inside the step is not allowed");
    return {};
  }
  b2BodyDef bd;
  bd.type = ToB2(def.type);
  bd.position = ToB2(def.position);
  bd.angle = def.rotation * kDeg2Rad;
  bd.linearVelocity = ToB2(def.velocity);
  bd.angularVelocity = def.angularVelocity * kDeg2Rad;
  bd.linearDamping = def.linearDamping;
  bd.angularDamping = def.angularDamping;
  bd.gravityScale = def.gravityScale;
  bd.fixedRotation = def.fixedRotation;
  bd.bullet = def.bullet;

  uint32_t index;
  if (!freeBodies_.empty()) {
    index = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    index = static_cast<uint32_t>(bodies_.size());
    bodies_.emplace_back();
  }
  bd.userData.pointer = index;
  BodySlot& s = bodies_[index];
  s.body = world_->CreateBody(&bd);
  s.layer = LayerBit(def.layer) ? def.layer : 0;
  s.userData = def.userData;
  s.component = def.component;
  s.colliders.clear();
  // Infinity and 0 are the starting points for the min and max in AddFixtures. A body without
  // shapes therefore never counts as fast in MayTunnel.
  s.thin = std::numeric_limits<float>::infinity();
  s.reach = 0;
  return Body(this, {index, s.generation});
}

void PhysicsWorld::DestroyBody(BodyId id) {
  BodySlot* s = Slot(id);
  if (!s) return;
  if (world_->IsLocked()) {
    // Box2D does not allow destruction inside the step. The handle stays valid until FixedUpdate
    // works through the queue.
    deferredDestroys_.push_back(id);
    return;
  }
  // Colliders die with their body. Emptying them before Box2D ends their contacts makes Slot
  // return null, so Record lowers the touching counts but queues no event.
  for (uint32_t ci : s->colliders) {
    ColliderSlot& c = colliders_[ci];
    c.fixtures.clear();
    ++c.generation;
    freeColliders_.push_back(ci);
  }
  s->colliders.clear();
  // Fixtures still carry their indices while Box2D ends their contacts; those
  // end events are dropped because the generations no longer match.
  world_->DestroyBody(s->body);
  s->body = nullptr;
  ++s->generation;
  s->userData = nullptr;
  s->component = nullptr;
  freeBodies_.push_back(id.index);
}

// Box2D lets two fixtures collide only when each one's mask accepts the other's category, unless
// they share a non-zero group, which then decides alone: positive always, negative never. Sixteen
// layers just fit the 16-bit fields.
void PhysicsWorld::ApplyFilter(ColliderSlot& c) {
  b2Filter f;
  f.categoryBits = static_cast<uint16_t>(LayerBit(c.layer));
  f.maskBits = static_cast<uint16_t>(layers_.CollisionMask(c.layer));
  f.groupIndex = c.group;
  for (b2Fixture* fx : c.fixtures) fx->SetFilterData(f);
}

Collider PhysicsWorld::AddFixtures(BodyId bodyId, const ColliderDef& def, std::span<const b2Shape* const> shapes) {
  BodySlot* bs = Slot(bodyId);
  if (!bs || shapes.empty()) return {};
  if (world_->IsLocked()) {
    spdlog::error("physics: adding a collider inside the step is not allowed");
    return {};
  }
  uint32_t index;
  if (!freeColliders_.empty()) {
    index = freeColliders_.back();
    freeColliders_.pop_back();
  } else {
    index = static_cast<uint32_t>(colliders_.size());
    colliders_.emplace_back();
  }
  bs = Slot(bodyId);  // the slot vector may have moved
  ColliderSlot& c = colliders_[index];
  c.body = bodyId.index;
  // A negative layer means following the body, now and through later Body::SetLayer calls. A layer
  // that is too large falls back to 0.
  c.followsBody = def.layer < 0;
  c.layer = c.followsBody ? bs->layer : (LayerBit(def.layer) ? def.layer : 0);
  c.isTrigger = def.isTrigger;
  c.group = def.group;
  c.userData = def.userData;
  c.component = def.component;
  for (const b2Shape* shape : shapes) {
    b2FixtureDef fd;
    // CreateFixture copies the shape, so callers may pass shapes that live on their stack.
    fd.shape = shape;
    fd.density = def.density;
    fd.friction = def.friction;
    fd.restitution = def.restitution;
    fd.isSensor = def.isTrigger;
    fd.userData.pointer = index;
    c.fixtures.push_back(bs->body->CreateFixture(&fd));
    // Triggers count too: one may be made solid later.
    float thin = 0, reach = 0;
    Measure(*shape, thin, reach);
    // These bounds tighten as shapes are added and are not relaxed when a collider is destroyed. A
    // stale value can only make MayTunnel say yes more often, which costs time rather than missed
    // hits.
    thinnest_ = std::min(thinnest_, thin);
    bs->thin = std::min(bs->thin, thin);
    bs->reach = std::max(bs->reach, reach);
  }
  ApplyFilter(c);
  bs->colliders.push_back(index);
  return Collider(this, {index, c.generation});
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  ColliderSlot* c = Slot(id);
  if (!c) return;
  if (world_->IsLocked()) {
    spdlog::error("physics: destroying a collider inside the step is not allowed");
    return;
  }
  BodySlot& b = bodies_[c->body];
  std::vector<b2Fixture*> fixtures;
  // As in DestroyBody, the slot has to look dead before DestroyFixture ends its contacts, or
  // Record would queue events for a collider that is going away.
  fixtures.swap(c->fixtures);
  ++c->generation;
  for (b2Fixture* f : fixtures) b.body->DestroyFixture(f);
  std::erase(b.colliders, id.index);
  freeColliders_.push_back(id.index);
}

Joint PhysicsWorld::CreateRevoluteJoint(Body a, Body b, const RevoluteJointDef& def) {
  BodySlot* sa = Slot(a.id());
  BodySlot* sb = Slot(b.id());
  if (!sa || !sb || a.world() != this || b.world() != this || world_->IsLocked()) return {};
  b2RevoluteJointDef jd;
  // The anchor is a world point, and the bodies' present relative angle becomes the joint's zero.
  // Limits of -30 and 30 thus allow that much either way from the pose at creation.
  jd.Initialize(sa->body, sb->body, ToB2(def.anchor));
  jd.enableLimit = def.enableLimit;
  jd.lowerAngle = def.lowerAngle * kDeg2Rad;
  jd.upperAngle = def.upperAngle * kDeg2Rad;
  jd.collideConnected = def.collideConnected;
  uint32_t index;
  if (!freeJoints_.empty()) {
    index = freeJoints_.back();
    freeJoints_.pop_back();
  } else {
    index = static_cast<uint32_t>(joints_.size());
    joints_.emplace_back();
  }
  jd.userData.pointer = index;
  JointSlot& s = joints_[index];
  s.joint = world_->CreateJoint(&jd);
  return Joint(this, {index, s.generation});
}

void PhysicsWorld::ForgetJoint(b2Joint* j) {
  const auto index = static_cast<uint32_t>(j->GetUserData().pointer);
  if (index == 0 || index >= joints_.size() || joints_[index].joint != j) return;
  joints_[index].joint = nullptr;
  ++joints_[index].generation;
  freeJoints_.push_back(index);
}

void PhysicsWorld::DestroyJoint(JointId id) {
  JointSlot* s = Slot(id);
  if (!s || world_->IsLocked()) return;
  b2Joint* j = s->joint;
  // Box2D sends no goodbye for a joint that is destroyed directly, so the slot is freed here.
  ForgetJoint(j);
  world_->DestroyJoint(j);
}

bool PhysicsWorld::Accepts(const ColliderSlot& c, LayerMask mask) const {
  if (!(mask & LayerBit(c.layer))) return false;
  if (c.isTrigger && !queriesHitTriggers) return false;
  return c.fixtures.front()->GetBody()->IsEnabled();
}

// ---------------------------------------------------------------- queries

int PhysicsWorld::OverlapPointAll(Vec2 p, LayerMask mask, std::vector<Collider>& out) {
  struct Query : b2QueryCallback {
    PhysicsWorld* w;
    b2Vec2 p;
    LayerMask mask;
    std::vector<Collider>* out;
    int found = 0;
    bool ReportFixture(b2Fixture* f) override {
      const ColliderId id = w->IdOf(f);
      ColliderSlot* c = w->Slot(id);
      if (!c || !w->Accepts(*c, mask) || !f->TestPoint(p)) return true;
      const Collider col(w, id);
      // A capsule's fixtures overlap; report its collider once.
      if (std::find(out->end() - found, out->end(), col) == out->end()) {
        out->push_back(col);
        ++found;
      }
      return true;
    }
  } q;
  q.w = this;
  q.p = ToB2(p);
  q.mask = mask;
  q.out = &out;
  b2AABB box;
  // The tree is searched by box, so the point gets a tiny one. That only finds fixtures whose
  // bounds are near; TestPoint in the callback makes the exact decision.
  box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
  world_->QueryAABB(&q, box);
  // The broad phase reports in tree order; sort so the answer never depends on it.
  std::sort(out.end() - q.found, out.end(),
            [](const Collider& a, const Collider& b) { return a.id().index < b.id().index; });
  return q.found;
}

Collider PhysicsWorld::OverlapPoint(Vec2 p, LayerMask mask) {
  std::vector<Collider> hits;
  OverlapPointAll(p, mask, hits);
  return hits.empty() ? Collider() : hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
  std::vector<RaycastHit> hits;
  const Vec2 dir = direction.Normalized();
  // Box2D does not report a solid shape that the ray starts inside, so those come from a point
  // query, with distance 0 and no normal. Without a length or a direction this is the only source
  // of hits.
  if (queriesStartInColliders || distance <= 0 || dir == Vec2{}) {
    std::vector<Collider> under;
    OverlapPointAll(origin, mask, under);
    for (const Collider& c : under) hits.push_back({c, origin, {}, 0, 0});
  }
  if (distance > 0 && dir != Vec2{}) {
    struct Cast : b2RayCastCallback {
      PhysicsWorld* w;
      LayerMask mask;
      std::vector<RaycastHit>* hits;
      float length;
      float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        const ColliderId id = w->IdOf(f);
        ColliderSlot* c = w->Slot(id);
        // -1 tells Box2D to ignore this fixture and carry on as if it were not there.
        if (!c || !w->Accepts(*c, mask)) return -1;
        hits->push_back({Collider(w, id), FromB2(point), FromB2(normal), fraction * length, fraction});
        return 1;  // keep going: we want them all
      }
    } cast;
    cast.w = this;
    cast.mask = mask;
    cast.hits = &hits;
    cast.length = distance;
    world_->RayCast(&cast, ToB2(origin), ToB2(origin + dir * distance));
  }
  // Nearest first, with ties going to the lower slot index so the order does not depend on the
  // tree. The loop below keeps the first entry per collider and relies on this: a capsule hit at
  // 0.3 and 0.4 keeps 0.3.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider.id().index < b.collider.id().index;
  });
  // One entry per collider: its nearest fixture hit.
  std::vector<RaycastHit> unique;
  for (const RaycastHit& h : hits)
    if (std::none_of(unique.begin(), unique.end(), [&](const RaycastHit& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

RaycastHit PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
  auto hits = RaycastAll(origin, direction, distance, mask);
  return hits.empty() ? RaycastHit{} : hits.front();
}

// ---------------------------------------------------------------- Body

bool Body::IsValid() const { return world_ && world_->Slot(id_); }
// Looked up anew on each call. Null for a dead handle, which makes the setters below do nothing
// and the getters return a fallback.
b2Body* Body::b2() const {
  auto* s = world_ ? world_->Slot(id_) : nullptr;
  return s ? s->body : nullptr;
}

BodyType Body::type() const {
  b2Body* b = b2();
  if (!b) return BodyType::Static;
  switch (b->GetType()) {
    case b2_staticBody:
      return BodyType::Static;
    case b2_kinematicBody:
      return BodyType::Kinematic;
    case b2_dynamicBody:
      return BodyType::Dynamic;
  }
  return BodyType::Static;
}

void Body::SetType(BodyType t) {
  if (b2Body* b = b2()) b->SetType(ToB2(t));
}
// Turning it off makes the body dynamic, also when it was static before.
void Body::SetKinematic(bool on) { SetType(on ? BodyType::Kinematic : BodyType::Dynamic); }

Vec2 Body::position() const {
  b2Body* b = b2();
  return b ? FromB2(b->GetPosition()) : Vec2{};
}
float Body::rotation() const {
  b2Body* b = b2();
  return b ? b->GetAngle() * kRad2Deg : 0;
}
void Body::SetPosition(Vec2 p) {
  if (b2Body* b = b2()) b->SetTransform(ToB2(p), b->GetAngle());
}
void Body::SetRotation(float deg) {
  if (b2Body* b = b2()) b->SetTransform(b->GetPosition(), deg * kDeg2Rad);
}
// A teleport: the velocity is kept, and a sleeping body stays asleep until something wakes it.
void Body::SetTransform(Vec2 p, float deg) {
  if (b2Body* b = b2()) b->SetTransform(ToB2(p), deg * kDeg2Rad);
}
Vec2 Body::WorldPoint(Vec2 local) const {
  b2Body* b = b2();
  return b ? FromB2(b->GetWorldPoint(ToB2(local))) : local;
}
Vec2 Body::LocalPoint(Vec2 world) const {
  b2Body* b = b2();
  return b ? FromB2(b->GetLocalPoint(ToB2(world))) : world;
}

Vec2 Body::velocity() const {
  b2Body* b = b2();
  return b ? FromB2(b->GetLinearVelocity()) : Vec2{};
}
void Body::SetVelocity(Vec2 v) {
  if (b2Body* b = b2()) b->SetLinearVelocity(ToB2(v));
}
float Body::angularVelocity() const {
  b2Body* b = b2();
  return b ? b->GetAngularVelocity() * kRad2Deg : 0;
}
void Body::SetAngularVelocity(float dps) {
  if (b2Body* b = b2()) b->SetAngularVelocity(dps * kDeg2Rad);
}

// Forces add up until the next step and are then cleared, so a steady push needs a call per step,
// while an impulse changes the velocity at once. The true argument wakes a sleeping body.
void Body::AddForce(Vec2 f) {
  if (b2Body* b = b2()) b->ApplyForceToCenter(ToB2(f), true);
}
void Body::AddForceAtPosition(Vec2 f, Vec2 p) {
  if (b2Body* b = b2()) b->ApplyForce(ToB2(f), ToB2(p), true);
}
void Body::AddImpulse(Vec2 i) {
  if (b2Body* b = b2()) b->ApplyLinearImpulseToCenter(ToB2(i), true);
}
void Body::AddImpulseAtPosition(Vec2 i, Vec2 p) {
  if (b2Body* b = b2()) b->ApplyLinearImpulse(ToB2(i), ToB2(p), true);
}
void Body::AddTorque(float t) {
  if (b2Body* b = b2()) b->ApplyTorque(t, true);
}

float Body::mass() const {
  b2Body* b = b2();
  return b ? b->GetMass() : 0;
}
void Body::SetMass(float m) {
  b2Body* b = b2();
  if (!b || m <= 0 || b->GetType() != b2_dynamicBody) return;
  b2MassData md;
  b->GetMassData(&md);
  const float c2 = b2Dot(md.center, md.center);
  const float k = md.mass > 0 ? m / md.mass : 1;
  // Box2D gives the inertia about the body's origin. The share due to the centre's offset is taken
  // off, the rest is scaled with the mass, and the offset is added back for the new mass. With
  // mass 2, inertia 5 and the centre 1 away, a new mass of 4 gives 5 - 2 = 3, doubled to 6, plus
  // 4, so 10.
  const float iCentre = md.I - md.mass * c2;
  md.I = iCentre * k + m * c2;
  md.mass = m;
  b->SetMassData(&md);
}
float Body::gravityScale() const {
  b2Body* b = b2();
  return b ? b->GetGravityScale() : 1;
}
void Body::SetGravityScale(float s) {
  if (b2Body* b = b2()) b->SetGravityScale(s);
}
bool Body::IsAwake() const {
  b2Body* b = b2();
  return b && b->IsAwake();
}
void Body::SetAwake(bool on) {
  if (b2Body* b = b2()) b->SetAwake(on);
}
bool Body::enabled() const {
  b2Body* b = b2();
  return b && b->IsEnabled();
}
// Disabling takes the body out of the broad phase and ends its contacts; those end events reach
// listeners at the next FixedUpdate.
void Body::SetEnabled(bool on) {
  if (b2Body* b = b2()) b->SetEnabled(on);
}
int Body::layer() const {
  auto* s = world_ ? world_->Slot(id_) : nullptr;
  return s ? s->layer : 0;
}
void Body::SetLayer(int layer) {
  auto* s = world_ ? world_->Slot(id_) : nullptr;
  if (!s || !LayerBit(layer)) return;
  s->layer = layer;
  for (uint32_t ci : s->colliders) {
    auto& c = world_->colliders_[ci];
    if (!c.followsBody) continue;
    c.layer = layer;
    world_->ApplyFilter(c);
  }
}
void* Body::userData() const {
  auto* s = world_ ? world_->Slot(id_) : nullptr;
  return s ? s->userData : nullptr;
}
void Body::SetUserData(void* d) {
  if (auto* s = world_ ? world_->Slot(id_) : nullptr) s->userData = d;
}
Component* Body::component() const {
  auto* s = world_ ? world_->Slot(id_) : nullptr;
  return s ? s->component : nullptr;
}

Collider Body::AddBox(Vec2 halfSize, const ColliderDef& def) {
  if (!IsValid()) return {};
  b2PolygonShape box;
  // A box without thickness is no valid polygon, so each half size is kept at or above Box2D's
  // slop.
  box.SetAsBox(std::max(halfSize.x, b2_linearSlop), std::max(halfSize.y, b2_linearSlop), ToB2(def.offset),
               def.rotation * kDeg2Rad);
  const b2Shape* shapes[] = {&box};
  return world_->AddFixtures(id_, def, shapes);
}

Collider Body::AddCircle(float radius, const ColliderDef& def) {
  if (!IsValid()) return {};
  b2CircleShape circle;
  circle.m_p = ToB2(def.offset);
  circle.m_radius = std::max(radius, b2_linearSlop);
  const b2Shape* shapes[] = {&circle};
  return world_->AddFixtures(id_, def, shapes);
}

Collider Body::AddPolygon(std::span<const Vec2> points, const ColliderDef& def) {
  if (!IsValid()) return {};
  if (points.size() < 3 || std::fabs(DoubleArea(points)) < 1e-6f) {
    spdlog::error("physics: polygon of {} points has no area", points.size());
    return {};
  }
  // Box2D takes at most 8 vertices: split larger convex outlines into a fan.
  std::vector<b2PolygonShape> pieces;
  const size_t n = points.size();
  // Each piece is point 0 plus up to seven that follow, and the next piece starts at the last
  // point used, so neighbours share an edge. Twelve points give 0 with 1 to 7, then 0 with 7 to
  // 11.
  for (size_t start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
    b2Vec2 v[b2_maxPolygonVertices];
    int count = 0;
    v[count++] = ToB2(points[0]);
    for (size_t i = start; i < n && count < b2_maxPolygonVertices; ++i) v[count++] = ToB2(points[i]);
    if (count < 3) break;
    std::vector<Vec2> piece;
    for (int i = 0; i < count; ++i) piece.push_back(FromB2(v[i]));
    if (std::fabs(DoubleArea(piece)) < 1e-6f) continue;
    pieces.emplace_back().Set(v, count);
  }
  // Pointers are taken only once pieces is complete, since its growth would move the shapes.
  std::vector<const b2Shape*> shapes;
  for (auto& p : pieces) shapes.push_back(&p);
  return world_->AddFixtures(id_, def, shapes);
}

Collider Body::AddCapsule(Vec2 a, Vec2 b, float radius, const ColliderDef& def) {
  if (!IsValid()) return {};
  radius = std::max(radius, b2_linearSlop);
  const Vec2 axis = b - a;
  const float len = axis.Length();
  b2CircleShape ca, cb;
  ca.m_p = ToB2(a);
  ca.m_radius = radius;
  cb.m_p = ToB2(b);
  cb.m_radius = radius;
  if (len < b2_linearSlop) {
    const b2Shape* shapes[] = {&ca};
    return world_->AddFixtures(id_, def, shapes);
  }
  b2PolygonShape mid;
  // The box spans the two cap centres and is as wide as the caps. From (0, -0.25) to (0, 0.25)
  // with radius 0.25, it has half size 0.25 by 0.25 and is turned by 90 degrees.
  mid.SetAsBox(len * 0.5f, radius, ToB2((a + b) * 0.5f), std::atan2(axis.y, axis.x));
  const b2Shape* shapes[] = {&ca, &mid, &cb};
  return world_->AddFixtures(id_, def, shapes);
}

void Body::Destroy() {
  // Inside the step this is queued and done later, unlike Collider::Destroy, which is refused
  // there with a logged error.
  if (world_) world_->DestroyBody(id_);
}

// ---------------------------------------------------------------- Collider

bool Collider::IsValid() const { return world_ && world_->Slot(id_); }
Body Collider::body() const {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  // A collider dies with its body, so the body slot's current generation is the right one for the
  // handle.
  return c ? Body(world_, {c->body, world_->bodies_[c->body].generation}) : Body();
}
int Collider::layer() const {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  return c ? c->layer : 0;
}
void Collider::SetLayer(int layer) {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  if (!c || !LayerBit(layer)) return;
  c->layer = layer;
  c->followsBody = false;
  world_->ApplyFilter(*c);
}
bool Collider::isTrigger() const {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  return c && c->isTrigger;
}
void Collider::SetTrigger(bool on) {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  if (!c) return;
  c->isTrigger = on;
  for (b2Fixture* f : c->fixtures) f->SetSensor(on);
}
void Collider::SetFriction(float v) {
  // Contacts that already exist keep the friction that was mixed when they began.
  if (auto* c = world_ ? world_->Slot(id_) : nullptr)
    for (b2Fixture* f : c->fixtures) f->SetFriction(v);
}
void Collider::SetRestitution(float v) {
  if (auto* c = world_ ? world_->Slot(id_) : nullptr)
    for (b2Fixture* f : c->fixtures) f->SetRestitution(v);
}
void* Collider::userData() const {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  return c ? c->userData : nullptr;
}
void Collider::SetUserData(void* d) {
  if (auto* c = world_ ? world_->Slot(id_) : nullptr) c->userData = d;
}
Component* Collider::component() const {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  return c ? c->component : nullptr;
}
bool Collider::OverlapPoint(Vec2 p) const {
  auto* c = world_ ? world_->Slot(id_) : nullptr;
  if (!c) return false;
  // Tests the shape alone: layer, trigger flag and enabled state play no part, unlike in the
  // world's queries.
  return std::any_of(c->fixtures.begin(), c->fixtures.end(), [&](b2Fixture* f) { return f->TestPoint(ToB2(p)); });
}
void Collider::Destroy() {
  if (world_) world_->DestroyCollider(id_);
}

// ---------------------------------------------------------------- Joint

bool Joint::IsValid() const { return world_ && world_->Slot(id_); }
b2Joint* Joint::b2() const {
  auto* s = world_ ? world_->Slot(id_) : nullptr;
  return s ? s->joint : nullptr;
}
float Joint::angle() const {
  b2Joint* j = b2();
  // The angle is measured from the bodies' relative pose at creation, so 0 can be a real reading
  // as well as the answer for a dead handle.
  if (!j || j->GetType() != e_revoluteJoint) return 0;
  return static_cast<b2RevoluteJoint*>(j)->GetJointAngle() * kRad2Deg;
}
void Joint::Destroy() {
  if (world_) world_->DestroyJoint(id_);
}

}  // namespace tb
