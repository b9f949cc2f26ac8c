/*
 * Ties node components to the bodies and shapes of a PhysicsWorld, and answers point, ray and
 * throw questions in component terms. Rigidbody2D::Awake makes its body first and then has the
 * colliders rebuild onto it, since Rebuild falls back to a private static body while no live one
 * is above. Around a step, transformVersion tells whether the node moved since the last sync:
 * BeforeStep pushes such a move into the body, AfterStep writes the simulated pose back and
 * records the new version, so its own write is not taken for a move.
 */
#include "engine/physics/Physics2D.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace tb {
namespace {

// Gives the same angle in the range from -180 up to, but not including, 180. 190 becomes 10 after
// the fmod and returns -170; -190 leaves -10, is lifted to 350 and returns 170.
float WrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

// Rotation as seen on screen: a node facing left (mirrored) reads as unrotated.
float ScreenAngle(const Mat4& m) {
  // A negative determinant means the node is mirrored: at yaw 180 the x axis points to (-1, 0),
  // atan2 gives 180, and the extra half turn wraps back to 0.
  const float det = m.at(0, 0) * m.at(1, 1) - m.at(0, 1) * m.at(1, 0);
  const float a = std::atan2(m.at(1, 0), m.at(0, 0)) * kRad2Deg;
  return WrapDegrees(det < 0 ? a + 180 : a);
}

// Must use the same position and angle the body is created with, and no scale, so that its inverse
// times a node's matrix leaves scale and mirroring in the shape's points.
Mat4 BodyFrame(const Node& n) {
  const Mat4& m = n.localToWorld();
  return Mat4::TRS({m.at(0, 3), m.at(1, 3), 0}, {0, 0, ScreenAngle(m)}, Vec3::One());
}

Vec2 Map(const Mat4& m, Vec2 p) { return m.MultiplyPoint({p.x, p.y, 0}).xy(); }
float AxisScale(const Mat4& m, int col) { return Vec2{m.at(0, col), m.at(1, col)}.Length(); }

void Notify(Node* node, const Contact2D& c, bool begin) {
  if (!node) return;
  const auto& comps = node->components();
  const size_t n = comps.size();  // components added by a callback wait for the next contact
  for (size_t i = 0; i < n && i < comps.size(); ++i) {
    Component* comp = comps[i].get();
    if (!comp->isActiveAndEnabled()) continue;
    if (auto* l = dynamic_cast<ContactListener2D*>(comp)) {
      if (begin)
        l->OnContactBegin2D(c);
      else
        l->OnContactEnd2D(c);
    }
  }
}

Node* NodeOf(const Collider& h) {
  if (auto* c = dynamic_cast<Collider2D*>(h.component())) return c->node();
  if (auto* r = dynamic_cast<Rigidbody2D*>(h.body().component())) return r->node();
  return nullptr;
}

void DispatchSide(const Collider& self, const Collider& other, const ContactEvent& e, Vec2 normal, bool begin) {
  auto* c = dynamic_cast<Collider2D*>(self.component());
  if (!c || !self.IsValid()) return;
  Contact2D ct{c, dynamic_cast<Collider2D*>(other.component()), other, NodeOf(other), e.point, normal, e.isTrigger};
  // A callback may destroy the collider or its component, so both are checked again before further
  // use.
  Ref<Collider2D> alive(c);
  auto& fn = begin ? c->onContactBegin : c->onContactEnd;
  if (fn) fn(ct);
  if (!alive || !self.IsValid()) return;
  Node* own = c->node();
  Notify(own, ct, begin);
  Rigidbody2D* rb = alive ? c->attachedRigidbody() : nullptr;
  // A child collider also reports to its rigidbody's node; the comparison keeps listeners from
  // hearing twice when both share one node.
  if (rb && rb->node() != own && self.IsValid()) Notify(rb->node(), ct, begin);
}

void EnsureDispatch(PhysicsWorld& w) {
  if (w.componentContacts) return;
  w.componentContacts = true;
  w.AddContactBeginListener([](const ContactEvent& e) {
    DispatchSide(e.a, e.b, e, e.normal, true);
    // The world's normal points from a to b, so b's view needs it negated.
    if (e.a.IsValid() && e.b.IsValid()) DispatchSide(e.b, e.a, e, -e.normal, true);
  });
  w.AddContactEndListener([](const ContactEvent& e) {
    DispatchSide(e.a, e.b, e, e.normal, false);
    if (e.a.IsValid() && e.b.IsValid()) DispatchSide(e.b, e.a, e, -e.normal, false);
  });
}

RaycastHit2D ToHit2D(const RaycastHit& h) {
  RaycastHit2D out;
  out.handle = h.collider;
  out.collider = dynamic_cast<Collider2D*>(h.collider.component());
  out.rigidbody = dynamic_cast<Rigidbody2D*>(h.collider.body().component());
  out.node = NodeOf(h.collider);
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  out.fraction = h.fraction;
  return out;
}

}  // namespace

// ---------------------------------------------------------------- Rigidbody2D

PhysicsWorld* Rigidbody2D::World() const {
  return node()->scene() ? &node()->scene()->Service<PhysicsWorld>() : nullptr;
}

void Rigidbody2D::Awake() {
  PhysicsWorld* w = World();
  if (!w) return;
  const Mat4& m = node()->localToWorld();
  BodyDef d;
  d.type = bodyType;
  d.position = {m.at(0, 3), m.at(1, 3)};
  d.rotation = ScreenAngle(m);
  d.gravityScale = gravityScale;
  d.linearDamping = linearDamping;
  d.angularDamping = angularDamping;
  d.fixedRotation = fixedRotation;
  d.bullet = bullet;
  d.layer = node()->layer;
  d.component = this;
  body_.value = w->CreateBody(d);
  angle_.value = d.rotation;
  version_.value = node()->transformVersion();
  w->AddSyncTarget(this);
  // Colliders added before us made static bodies of their own: bring them onto ours.
  for (Collider2D* c : node()->GetComponentsInChildren<Collider2D>(true))
    if (c->isActiveAndEnabled()) c->Rebuild();
  if (mass > 0) body().SetMass(mass);
}

void Rigidbody2D::OnEnable() { body().SetEnabled(true); }
void Rigidbody2D::OnDisable() { body().SetEnabled(false); }

void Rigidbody2D::OnDestroy() {
  if (PhysicsWorld* w = body().world()) w->RemoveSyncTarget(this);
  body().Destroy();
}

void Rigidbody2D::SetMass(float m) {
  // Kept in the field too, because Rebuild reapplies it after adding a shape. Zero or less leaves
  // the body's present mass alone but ends that override.
  mass = m;
  body().SetMass(m);
}

void Rigidbody2D::MovePosition(Vec2 p) {
  const Vec3 wp = node()->position();
  node()->SetPosition({p.x, p.y, wp.z});
  body().SetPosition(p);
  version_.value = node()->transformVersion();
}

void Rigidbody2D::BeforeStep() {
  Body b = body();
  if (!b) return;
  Node* n = node();
  if (b.layer() != n->layer) b.SetLayer(n->layer);
  if (n->transformVersion() == version_.value) return;
  // Moved by code or a tween since the last step: the body follows.
  const Mat4& m = n->localToWorld();
  angle_.value = ScreenAngle(m);
  b.SetTransform({m.at(0, 3), m.at(1, 3)}, angle_.value);
  // Setting the transform does not wake a sleeping body, which would then hang where it was put.
  b.SetAwake(true);
  version_.value = n->transformVersion();
}

void Rigidbody2D::AfterStep() {
  Body b = body();
  if (!b || b.type() == BodyType::Static || !b.enabled()) return;
  Node* n = node();
  const Vec2 p = b.position();
  const Vec3 wp = n->position();
  if (p != wp.xy()) n->SetPosition({p.x, p.y, wp.z});
  // Body angles are not wrapped. A body set to 350 while angle_ holds -10 differs by 360, which
  // wraps to no turn at all.
  const float delta = WrapDegrees(b.rotation() - angle_.value);
  if (std::fabs(delta) > 1e-5f) {
    // Turn on screen by delta, whatever way the node faces.
    const Mat4 r = Mat4::RotationEuler({0, 0, delta}) * Mat4::RotationEuler(n->eulerAngles());
    n->SetEulerAngles(EulerFromMatrix(r));
  }
  angle_.value = b.rotation();
  version_.value = n->transformVersion();
}

// ---------------------------------------------------------------- Collider2D

void Collider2D::OnEnable() { Rebuild(); }
void Collider2D::OnDisable() { Release(); }

void Collider2D::Release() {
  if (world_.value) world_.value->RemoveSyncTarget(this);
  world_.value = nullptr;
  collider_.value.Destroy();
  ownBody_.value.Destroy();
  collider_.value = {};
  ownBody_.value = {};
  rigidbody_.value.Reset();
}

void Collider2D::Rebuild() {
  // Dropping the old shape first keeps a second Rebuild from doubling it, and removes the static
  // body made before a rigidbody awoke.
  Release();
  if (!isActiveAndEnabled() || !node()->scene()) return;
  PhysicsWorld& w = node()->scene()->Service<PhysicsWorld>();
  EnsureDispatch(w);
  Rigidbody2D* rb = node()->GetComponentInParent<Rigidbody2D>();
  Body body;
  Mat4 frame;
  if (rb && rb->body()) {
    body = rb->body();
    frame = BodyFrame(*rb->node());
    rigidbody_.value.Reset(rb);
  } else {
    const Mat4& m = node()->localToWorld();
    BodyDef d;
    d.type = BodyType::Static;
    d.position = {m.at(0, 3), m.at(1, 3)};
    d.rotation = ScreenAngle(m);
    d.layer = node()->layer;
    ownBody_.value = w.CreateBody(d);
    body = ownBody_.value;
    frame = BodyFrame(*node());
  }
  ColliderDef def;
  def.density = density;
  def.friction = friction;
  def.restitution = restitution;
  def.isTrigger = isTrigger;
  def.layer = node()->layer;
  def.component = this;
  // Takes node-local points to the world and then into the body's unscaled frame. With an
  // unrotated body at (1, 0) and a child at (3, 0) scaled by 2, local (0.5, 0) is world (4, 0) and
  // body (3, 0).
  collider_.value = Build(body, frame.Inverse() * node()->localToWorld(), def);
  version_.value = node()->transformVersion();
  w.AddSyncTarget(this);
  world_.value = &w;
  // Box2D recomputes the mass from density when a fixture with density is added, so a fixed mass
  // has to be set again.
  if (rb && rb->mass > 0) rb->body().SetMass(rb->mass);
}

void Collider2D::BeforeStep() {
  Node* n = node();
  if (collider() && collider().layer() != n->layer) collider().SetLayer(n->layer);
  Body own = ownBody_.value;
  // A shape on a rigidbody has no body of its own and stops here. Only position and angle are
  // followed below, so a new scale needs Rebuild.
  if (!own || n->transformVersion() == version_.value) return;
  const Mat4& m = n->localToWorld();
  own.SetTransform({m.at(0, 3), m.at(1, 3)}, ScreenAngle(m));
  version_.value = n->transformVersion();
}

Collider BoxCollider2D::Build(Body body, const Mat4& toBody, const ColliderDef& def) const {
  const Vec2 h = size * 0.5f;
  // Mapping the corners, not the size, keeps uneven scale. Size (2, 1) under scale 2 puts the
  // corners at x -2 and 2, y -1 and 1. Mirroring reverses the winding, which AddPolygon accepts.
  const Vec2 pts[] = {Map(toBody, offset + Vec2{-h.x, -h.y}), Map(toBody, offset + Vec2{h.x, -h.y}),
                      Map(toBody, offset + Vec2{h.x, h.y}), Map(toBody, offset + Vec2{-h.x, h.y})};
  return body.AddPolygon(pts, def);
}

Collider CircleCollider2D::Build(Body body, const Mat4& toBody, const ColliderDef& def) const {
  ColliderDef d = def;
  d.offset = Map(toBody, offset);
  // A circle cannot be stretched, so the larger scale wins: radius 0.5 under scale (2, 3) becomes
  // 1.5.
  return body.AddCircle(radius * std::max(AxisScale(toBody, 0), AxisScale(toBody, 1)), d);
}

Collider PolygonCollider2D::Build(Body body, const Mat4& toBody, const ColliderDef& def) const {
  std::vector<Vec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) pts.push_back(Map(toBody, p + offset));
  return body.AddPolygon(pts, def);
}

Collider CapsuleCollider2D::Build(Body body, const Mat4& toBody, const ColliderDef& def) const {
  const bool vertical = direction == Direction::Vertical;
  const float r = (vertical ? size.x : size.y) * 0.5f;
  // Distance from the middle to each cap's centre. Size (0.5, 1) upright gives r 0.25 and half
  // 0.25; (2, 1) upright would give -0.5, is clamped to 0 and ends up as a circle of radius 1.
  const float half = std::max((vertical ? size.y : size.x) * 0.5f - r, 0.0f);
  const Vec2 axis = vertical ? Vec2{0, half} : Vec2{half, 0};
  const float scale = AxisScale(toBody, vertical ? 0 : 1);
  return body.AddCapsule(Map(toBody, offset - axis), Map(toBody, offset + axis), r * scale, def);
}

// ---------------------------------------------------------------- queries

PhysicsWorld* Physics2D::World(Scene* scene) {
  if (!scene) scene = SceneManager::active();
  return scene ? &scene->Service<PhysicsWorld>() : nullptr;
}

Collider2D* Physics2D::OverlapPoint(Vec2 p, LayerMask mask, Scene* scene) {
  auto all = OverlapPointAll(p, mask, scene);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 p, LayerMask mask, Scene* scene) {
  std::vector<Collider2D*> out;
  PhysicsWorld* w = World(scene);
  if (!w) return out;
  std::vector<Collider> hits;
  w->OverlapPointAll(p, mask, hits);
  for (const Collider& c : hits)
    if (auto* c2 = dynamic_cast<Collider2D*>(c.component())) out.push_back(c2);
  return out;
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask, Scene* scene) {
  PhysicsWorld* w = World(scene);
  return w ? ToHit2D(w->Raycast(origin, direction, distance, mask)) : RaycastHit2D{};
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                                                Scene* scene) {
  std::vector<RaycastHit2D> out;
  if (PhysicsWorld* w = World(scene))
    for (const RaycastHit& h : w->RaycastAll(origin, direction, distance, mask)) out.push_back(ToHit2D(h));
  return out;
}

std::optional<Vec2> Physics2D::LaunchVelocity(Vec2 from, Vec2 to, float elevation, Vec2 gravity) {
  const float g = -gravity.y;
  const float rad = elevation * kDeg2Rad;
  const float c = std::cos(rad), s = std::sin(rad);
  if (g <= 0 || c <= 1e-4f || gravity.x != 0) return std::nullopt;
  const float across = std::fabs(to.x - from.x);
  const float side = to.x < from.x ? -1.0f : 1.0f;
  // x: speed*c*t = across; y: speed*s*t - g*t^2/2 = to.y - from.y.
  const float fall = from.y - to.y + across * s / c;
  if (fall <= 0) return std::nullopt;
  const float t = std::sqrt(2 * fall / g);
  const float speed = across / (c * t);
  return Vec2{side * speed * c, speed * s};
}

}  // namespace tb
