// The castle screen: the castle world (the rules' objects drawn in world units
// and fed the finger), the build-castle form over it (title, arrows, new-castle
// notice, back) and the idle-reward popup.
#pragma once

#include <map>
#include <memory>

#include "engine/core/Singleton.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/ui/Graphic.h"
#include "game/castle/CastleModel.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Scene;

/// The castle manager of the screen and its picture.
class CastleWorld : public Renderer2D {
  TB_COMPONENT(CastleWorld)
 public:
  static inline CastleWorld* instance = nullptr;
  static constexpr float kOrthographicSize = 8.0f;
  /// The coin counter's icon in world units (top left of the screen).
  static constexpr CastlePoint kCounter{-3.5f, 6.9f};

  CastleWorld() = default;
  CastleWorld(const CastleWorld& o) : Renderer2D(o) {}
  ~CastleWorld() override;

  std::unique_ptr<CastleManager> model;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationQuit() override;
  void Draw(DrawList& list) override;

 private:
  struct Figure {
    std::unique_ptr<Skeleton> skeleton;
    std::string animation;
    double started = -1;
    float scale = 1, footY = 0;
  };
  Figure& FigureFor(const CharacterBase& c);
  void DrawCharacter(DrawList& list, const CharacterBase& c);
  std::map<const CharacterBase*, Figure> figures_;
  std::shared_ptr<const SkeletonData> rigs_[3];  // by CharacterKind
  struct Flight {
    CoinFlight f;
    double start;
  };
  std::vector<Flight> flights_;
  bool down_ = false;
};

class FormBuildCastle : public FormBase {
  TB_COMPONENT(FormBuildCastle)
 public:
  Ref<Text> currentCastleTMP;
  Ref<Node> objNewCastleNotification, objButtonNext, objButtonPrev;

  void Bind(UiBinder& b) override;
  void Update() override;
  void ButtonBack();
  void ButtonNextCastle();
  void ButtonPrevCastle();
  void RemapRefs(const CloneMap& m) override;

 private:
  double noticeShownAt_ = 0;
};

class PopupIdleReward : public PopupBase {
  TB_COMPONENT(PopupIdleReward)
 public:
  Ref<Text> totalCastleTMP, totalIdleTimeTMP, rewardTMP;
  Ref<Node> collectNormal, collectAds, collectNormalExtra, collectAdsExtra, extraAdsReward;

  void Bind(UiBinder& b) override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;
};

/// The castle scene's world: the camera's size and the castle world (the screen's layers go on top).
void BuildCastleWorld(Scene& scene);
/// Registers the form and the popup with the screens (called with the others).
void RegisterCastleScreens();

}  // namespace tb
