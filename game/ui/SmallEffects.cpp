/*
 * Starts tweens from each component's OnEnable, so a look begins anew whenever its object is
 * shown, from the scale or position the object has at that moment. Most loops are linked to the
 * object they animate. The button handlers load scenes directly, without the UI manager's fade.
 */
#include "game/ui/SmallEffects.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer2D.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/UiTweens.h"

namespace tb {

void ExtraEffect::OnEnable() {
  Node* n = node();
  if (cg) cg->alpha = 0;
  // Grows from whatever scale it has now: a second showing starts larger.
  const Vec3 s = n->localScale();
  tween::Scale(n, Vec3{s.x * 1.2f, s.y * 1.2f, s.z}, 0.6f).SetLink(n);
  if (CanvasGroup* g = cg.get()) {
    // The two fades last 0.4 + 0.2 = 0.6 s, so the flash is out just as the growth ends.
    auto seq = tween::NewSequence();
    seq.Append(tween::FadeTo(g, 0.8f, 0.4f)).Append(tween::FadeTo(g, 0, 0.2f));
    seq.SetLink(g);
  }
}

void FadeObj::OnEnable() {
  // A sprite set beforehand wins over the one on this node; whichever is found is kept in `rend`.
  SpriteRenderer* r = rend ? rend.get() : node()->GetComponent<SpriteRenderer>();
  if (!r) return;
  rend = Ref<SpriteRenderer>(r);
  // Only red, green and blue of this colour are used again: the tween writes its own alpha, so a
  // half-faded sprite still restarts at 1.
  const Color base = r->color;
  Ref<SpriteRenderer> ref(r);
  fadeTween = tween::Float(1, 0.5f, 0.5f,
                           [ref, base](float a) {
                             if (ref) ref->color = Color{base.r, base.g, base.b, a};
                           })
                  .SetEase(tween::Ease::Linear)
                  .SetLoops(-1, tween::LoopType::Yoyo)
                  .SetLink(r);
}

void FadeObj::OnDisable() {
  // Ends the endless loop, so the next OnEnable does not add a second one.
  if (fadeTween) fadeTween.Kill();
}

void FadeUI::OnEnable() {
  CanvasGroup* g = cg ? cg.get() : node()->GetComponent<CanvasGroup>();
  if (!g) return;
  cg = Ref<CanvasGroup>(g);
  // The fade runs from the current alpha, so this sets the upper end of the loop.
  g->alpha = 1;
  tween::FadeTo(g, 0.5f, 0.5f).SetEase(tween::Ease::Linear).SetLoops(-1, tween::LoopType::Yoyo);
}

void Zoom::OnEnable() {
  Node* n = node();
  const Vec3 s = n->localScale();
  tween::Scale(n, Vec3{s.x * 0.8f, s.y * 0.8f, s.z}, 0.5f)
      .SetEase(tween::Ease::InSine)
      .SetLoops(-1, tween::LoopType::Yoyo)
      .SetLink(n);
}

namespace {

void Bob(Node* n, bool alongX) {
  const Vec3 p = n->localPosition();
  const float start = alongX ? p.x : p.y;
  auto move = [n, alongX](float to, float d) {
    return alongX ? tween::LocalMoveX(n, to, d) : tween::LocalMoveY(n, to, d);
  };
  Ref<Node> ref(n);
  // A short first leg reaches one end, then the loop swings between both. From 100 it goes to
  // 100.5 in 0.25 s, then to 99.5 and back in 0.5 s each way, at the same 2 units per second.
  move(start + 0.5f, 0.25f).SetEase(tween::Ease::Linear).SetLink(n).OnComplete([ref, move, start] {
    // The node may be gone when the first leg ends.
    if (ref)
      move(start - 0.5f, 0.5f).SetEase(tween::Ease::Linear).SetLoops(-1, tween::LoopType::Yoyo).SetLink(ref.get());
  });
}

}  // namespace

void ChallengeJiggle::OnEnable() { Bob(node(), false); }
void ChallengeJiggleNew::OnEnable() { Bob(node(), true); }

void UIButtonManager::ButtonHome() { SceneManager::LoadScene("Home"); }

void UIButtonManager::ButtonRestart() { SceneManager::LoadScene("Challenge"); }

void UIButtonManager::ButtonSkip() {
  SettingsStore& store = SettingsStore::Current();
  store.SetInt("ChallengeLevel", store.GetInt("ChallengeLevel", 0) + 1);
  // Saved before the delay, so the new level is stored by the time the scene reloads.
  store.Save();
  tween::DelayedCall(1, [] {
    tween::KillAll();
    if (Scene* s = SceneManager::active()) SceneManager::LoadScene(s->name());
  });
}

}  // namespace tb
