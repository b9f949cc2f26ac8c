/*
 * Keeps strength labels from overlapping. Each LateUpdate gathers the visible labels of the hero,
 * grid occupants, bosses and duel opponents, and Space returns them to their remembered local
 * positions, measures their world boxes and pushes crowded pairs apart. The homes last between
 * frames while the pushes start from zero, so offsets never pile up.
 */
#include "game/battle/NumberSpacer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"

namespace tb {

Bounds2D WorldBox(TextRenderer& text) {
  const Bounds2D local = text.LocalBounds();
  const Mat4 m = text.DrawTransform();
  // Starts inside out so that the first corner sets both ends. All four corners are needed because
  // under rotation min and max alone no longer bound the text.
  Bounds2D box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
  for (Vec2 c : {local.min, local.max, Vec2{local.min.x, local.max.y}, Vec2{local.max.x, local.min.y}}) {
    const Vec3 w = m.MultiplyPoint({c.x, c.y, 0});
    box.min = {std::min(box.min.x, w.x), std::min(box.min.y, w.y)};
    box.max = {std::max(box.max.x, w.x), std::max(box.max.y, w.y)};
  }
  return box;
}

namespace {

void Gather(std::vector<TextRenderer*>& out, TextRenderer* t) {
  if (!t || t->text.empty() || !t->node()->activeInHierarchy()) return;
  // A duel opponent can also be its cell's occupant; listed twice, its label would overlap itself
  // and be pushed off its place.
  if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
}

}  // namespace

void NumberSpacer::LateUpdate() {
  std::vector<TextRenderer*> texts;
  if (ChallengePlayer::Exists()) Gather(texts, ChallengePlayer::instance->strengthText.get());
  if (ChallengeLevelManager::Exists()) {
    const ChallengeLevelManager* b = ChallengeLevelManager::instance;
    for (const auto& row : b->floors)
      for (const auto& cell : row)
        if (cell && cell->enemy) Gather(texts, cell->enemy->strengthText.get());
    for (BossChallenge* boss : {b->currentBoss.get(), b->rainbowBoss.get()})
      if (boss) Gather(texts, boss->strengthText.get());
  }
  // Opponents on the move (a stick jumping in, a duel) may have left their cell's record.
  if (ChallengeCoreGameManager::Exists())
    for (const Ref<Node>& n : ChallengeCoreGameManager::instance->allFightEnemies)
      if (n)
        if (auto* e = n->GetComponent<ChallengeEnemy>()) Gather(texts, e->strengthText.get());
  Space(texts);
}

void NumberSpacer::Space(const std::vector<TextRenderer*>& texts) {
  // Everyone back home first: a push lasts only while the crowding does.
  homes_.erase(std::remove_if(homes_.begin(), homes_.end(), [](const Home& h) { return !h.text; }), homes_.end());
  std::vector<Vec3> home(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    Node* n = texts[i]->node();
    auto it = std::find_if(homes_.begin(), homes_.end(), [&](const Home& h) { return h.text.get() == texts[i]; });
    if (it == homes_.end()) {
      // The position at first sight becomes home for as long as the text exists, so a later move
      // of the label's node by other code is undone here.
      homes_.push_back({texts[i], n->localPosition()});
      home[i] = n->localPosition();
    } else {
      home[i] = it->local;
      n->SetLocalPosition(it->local);
    }
  }
  // Comes after the reset, so a label left on its own still goes back home.
  if (texts.size() < 2) return;

  std::vector<Bounds2D> box(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) box[i] = WorldBox(*texts[i]);
  std::vector<Vec2> push(texts.size());
  // Parting one pair can crowd another, hence repeated passes; the cap bounds the work, and a
  // dense cluster may keep some overlap.
  for (int pass = 0; pass < 4; ++pass) {
    bool moved = false;
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t j = i + 1; j < texts.size(); ++j) {
        const Bounds2D a{box[i].min + push[i], box[i].max + push[i]};
        const Bounds2D b{box[j].min + push[j], box[j].max + push[j]};
        // With x ranges 0..1 and 0.8..1.8 and a gap of 0.1, ox is 0.3; each label moves 0.15,
        // which leaves exactly the gap between them.
        const float ox = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) + gap;
        const float oy = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) + gap;
        if (ox <= 0 || oy <= 0) continue;
        const Vec2 ca = (a.min + a.max) * 0.5f, cb = (b.min + b.max) * 0.5f;
        // The shorter way out; sideways on a tie, the left one going left.
        Vec2 d;
        if (ox <= oy)
          d = {(ca.x < cb.x || (ca.x == cb.x && i < j)) ? -ox : ox, 0};
        else
          d = {0, ca.y < cb.y ? -oy : oy};
        push[i] = push[i] + d * 0.5f;
        push[j] = push[j] - d * 0.5f;
        moved = true;
      }
    }
    if (!moved) break;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (push[i].x == 0 && push[i].y == 0) continue;
    Node* n = texts[i]->node();
    // Pushes were measured in world units, so they are added to the world position, not the local
    // one.
    const Vec3 p = n->position();
    n->SetPosition({p.x + push[i].x, p.y + push[i].y, p.z});
  }
}

}  // namespace tb
