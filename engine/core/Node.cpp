/*
 * Implements the scene tree: transforms, parent and sibling order, activation callbacks, deep
 * copies and deferred destruction. Transform changes store local values and mark the subtree
 * dirty; localToWorld rebuilds cached matrices when they are next read. Activation runs from the
 * changed node downwards, handling a node's components before its children. Instantiate copies the
 * whole tree inactive, remaps references, attaches it to a scene and only then starts the
 * callbacks. Destroy merely flags its target and queues it with the scene.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace tb {

namespace {
Vec3 ColumnLengths(const Mat4& m) {
  auto len = [&](int c) {
    return std::sqrt(m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c));
  };
  return {len(0), len(1), len(2)};
}

// Divides each axis column by its length to remove the scale and clears the translation. A column
// of zero length stays zero instead of becoming NaN.
Mat4 RotationPart(const Mat4& m) {
  Mat4 r = m;
  const Vec3 s = ColumnLengths(m);
  const float sc[3] = {s.x, s.y, s.z};
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r.at(row, c) = sc[c] > 1e-9f ? m.at(row, c) / sc[c] : 0.0f;
  r.at(0, 3) = r.at(1, 3) = r.at(2, 3) = 0;
  return r;
}

// For a pure rotation the transpose is the inverse, so callers pass the result of RotationPart.
Mat4 Transposed3(const Mat4& m) {
  Mat4 r = m;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) r.at(a, b) = m.at(b, a);
  return r;
}
}  // namespace

Node::~Node() = default;

// Descends even into nodes that are already dirty, so every descendant's version moves with each
// change and version comparisons stay reliable.
void Node::MarkTransformDirty() {
  worldDirty_ = true;
  ++version_;
  for (auto& c : children_) c->MarkTransformDirty();
}

const Mat4& Node::localToWorld() const {
  if (worldDirty_) {
    const Mat4 local = Mat4::TRS(localPosition_, localEuler_, localScale_);
    // Asking the parent first refreshes any stale ancestors on the way up, and each of them caches
    // its own result.
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

void Node::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkTransformDirty();
}
void Node::SetLocalEulerAngles(Vec3 e) {
  localEuler_ = e;
  MarkTransformDirty();
}
void Node::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkTransformDirty();
}

void Node::SetPosition(Vec3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Vec3 Node::eulerAngles() const { return EulerFromMatrix(RotationPart(localToWorld())); }

void Node::SetEulerAngles(Vec3 worldEuler) {
  if (!parent_) {
    SetLocalEulerAngles(worldEuler);
    return;
  }
  const Mat4 parentRot = RotationPart(parent_->localToWorld());
  // World rotation is parentRot * local, so the local one is the inverse of parentRot times the
  // world rotation.
  const Mat4 local = Transposed3(parentRot) * Mat4::RotationEuler(worldEuler);
  SetLocalEulerAngles(EulerFromMatrix(local));
}

// Multiplies local scales up the tree and ignores rotation. Under a parent scaled (2, 1, 1), a
// child turned 90 degrees about z still reports (2, 1, 1), although its own y axis is the one
// stretched.
Vec3 Node::lossyScale() const {
  Vec3 s = localScale_;
  for (const Node* p = parent_; p; p = p->parent_) s = tb::Scale(s, p->localScale_);
  return s;
}

int Node::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The index is the final position, counted after the node is taken out: in A B C D, moving A to 2
// gives B C A D.
void Node::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  const int from = GetSiblingIndex();
  if (from < 0) return;
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + index, std::move(self));
}

// The huge index is clamped to the last place.
void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

// An empty path returns this node. Each step takes the first child with the name and does not go
// back to try a later sibling of the same name.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(cur);
}

// A node counts as a child of itself here.
bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* p = this; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

bool Node::isDestroying() const {
  for (const Node* p = this; p; p = p->parent_)
    if (p->destroyed_) return true;
  return false;
}

// Passes ownership to the caller, who must store it or the subtree dies. scene_ stays set, which
// SetParent needs to add the node as a root.
std::unique_ptr<Node> Node::DetachFromParent() {
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    return self;
  }
  return scene_->TakeRoot(this);
}

void Node::SetSceneRecursive(Scene* s) {
  if (scene_ != s) {
    for (auto& c : components_) {
      // Unregister comes before Register, while scene_ still names the old scene.
      if (scene_) scene_->Unregister(c.get());
      if (s) s->Register(c.get());
    }
    scene_ = s;
  }
  for (auto& ch : children_) ch->SetSceneRecursive(s);
}

void Node::SetParent(Node* p, bool worldPositionStays) {
  // Rejects a move that changes nothing and one that would put the node beneath itself and form a
  // cycle.
  if (p == parent_ || p == this || (p && p->IsChildOf(this))) return;
  // The world pose must be read before detaching, while the old parent still takes part in it.
  const Vec3 wp = position();
  const Mat4 wr = RotationPart(localToWorld());
  const Vec3 ws = lossyScale();
  const bool wasActive = activeInHierarchy_;

  std::unique_ptr<Node> self = DetachFromParent();
  if (p) {
    SetSceneRecursive(p->scene_);
    parent_ = p;
    p->children_.push_back(std::move(self));
  } else {
    scene_->AddRoot(std::move(self));
  }
  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(wp);
      localEuler_ = EulerFromMatrix(Transposed3(RotationPart(parent_->localToWorld())) * wr);
      const Vec3 ps = parent_->lossyScale();
      // World scale 2 under a parent scaled 4 becomes local 0.5. A flattened parent axis cannot be
      // divided out, so the world value is kept.
      auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
      localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    } else {
      localPosition_ = wp;
      localEuler_ = EulerFromMatrix(wr);
      localScale_ = ws;
    }
  }
  // Needed even when the local pose is kept, because the new parent alone changes the world
  // matrix.
  MarkTransformDirty();
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  // Moving between two active parents changes no effective state, so components get neither
  // OnDisable nor OnEnable.
  if (wasActive != (activeSelf_ && parentActive)) UpdateActiveInHierarchy(parentActive);
}

void Node::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = activeSelf_ && parentActive;
  // Children depend only on this flag, so an unchanged value ends the walk here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    // Index loop: Awake or OnEnable may attach components and reallocate the vector.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      // Awake may have switched the node or component off, so the state is read again.
      // enabledCalled_ pairs each OnEnable with one OnDisable.
      if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
        c->enabledCalled_ = true;
        c->OnEnable();
      }
    }
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->enabledCalled_) {
        // Cleared before the callbacks so that a nested deactivation does not run them twice.
        c->enabledCalled_ = false;
        c->StopAllRoutines();
        c->OnDisable();
      }
    }
  }
  // Index loop: a callback above may have added children.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
}

Component* Node::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->node_ = this;
  components_.push_back(std::move(c));
  // Registered before Awake, so the scene already knows the component when its first callback
  // runs. On an inactive node Awake waits for activation.
  if (scene_) scene_->Register(raw);
  if (activeInHierarchy_) {
    raw->awoken_ = true;
    raw->Awake();
    if (raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_ && !raw->destroyed_) {
      raw->enabledCalled_ = true;
      raw->OnEnable();
    }
  }
  return raw;
}

Node* CreateNode(std::string name, Node* parent) {
  Scene* s = parent ? parent->scene() : SceneManager::active();
  if (!s) s = &SceneManager::persistent();
  return s->CreateNode(std::move(name), parent);
}

// Runs no callbacks and sets no scene; it fills `map` with old-to-new pairs and `made` with the
// copied components for Instantiate to finish.
std::unique_ptr<Node> Node::CloneTree(const Node& src, CloneMap& map, std::vector<Component*>& made) {
  auto n = std::make_unique<Node>(src.name);
  map.Add(&src, n.get());
  n->layer = src.layer;
  n->localPosition_ = src.localPosition_;
  n->localEuler_ = src.localEuler_;
  n->localScale_ = src.localScale_;
  n->activeSelf_ = src.activeSelf_;
  n->activeInHierarchy_ = false;  // the lifecycle starts once the copy is attached
  for (auto& c : src.components_) {
    auto copy = c->Clone();
    if (!copy) continue;  // a component without TB_COMPONENT is left out of copies
    copy->node_ = n.get();
    map.Add(c.get(), copy.get());
    made.push_back(copy.get());
    n->components_.push_back(std::move(copy));
  }
  for (auto& ch : src.children_) {
    auto cc = CloneTree(*ch, map, made);
    cc->parent_ = n.get();
    n->children_.push_back(std::move(cc));
  }
  return n;
}

Node* Instantiate(const Node& templ, Node* parent) {
  CloneMap map;
  std::vector<Component*> made;
  std::unique_ptr<Node> copy = Node::CloneTree(templ, map, made);
  // Waits until the whole tree is copied, since a component may refer to a node that is cloned
  // after it.
  for (Component* c : made) c->RemapRefs(map);
  Node* raw = copy.get();
  Scene* s = parent ? parent->scene() : SceneManager::active();
  if (!s) s = &SceneManager::persistent();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(copy));
  } else {
    s->AddRoot(std::move(copy));
  }
  raw->SetSceneRecursive(s);
  raw->MarkTransformDirty();
  // Last step: Awake and OnEnable run here and find the copy parented, registered and remapped.
  // CloneTree left the flag false, so an active copy counts as a change.
  raw->UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
  return raw;
}

void Destroy(Node* node) {
  // A repeated request is ignored, so a node is queued once. Descendants are not flagged;
  // isDestroying finds them through their ancestors.
  if (!node || node->destroyed_ || !node->scene_) return;
  node->destroyed_ = true;
  node->scene_->destroyNodes_.push_back(node);
}

void Destroy(Component* c) {
  if (!c || c->destroyed_ || !c->node() || !c->node()->scene()) return;
  c->destroyed_ = true;
  c->node()->scene()->destroyComponents_.push_back(c);
}

}  // namespace tb
