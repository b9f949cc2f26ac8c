// The battle camera: follows the hero smoothly while the battle core says so,
// otherwise lets the player pan with one finger (or the mouse), pinch with two
// and zoom with the wheel, always held inside bounds computed from the level's
// grid. It drives the "Main Camera" node and its OrthoCamera; the OrthoCamera
// mirrors both into the scene's render camera.
//
// The battle core drives it through the public flags: `isStart` is the master
// switch, `isFollowTarget` chooses following over player control, and
// `startControlCam` locks player control. The per-frame step runs in
// LateUpdate, after the frame's tweens and moves, so the view follows the hero
// where he is drawn and taps are read against the view the player saw.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "game/content/LevelData.h"

namespace tb {

class OrthoCamera;

/// Bounds of a level's view and whether it can be zoomed.
struct CamLimit {
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool canZoom = true;
};

class CameraMovement : public SingletonBehaviour<CameraMovement> {
  TB_COMPONENT(CameraMovement)
 public:
  static constexpr float kCamZ = -10;

  float followSpeed = 2;
  Ref<Node> targetTransform;  // the hero
  bool isFollowTarget = true;
  Vec3 touchStart;  // world point under the finger when the drag began
  Ref<OrthoCamera> cam;
  float groundZ = 0;
  bool isStart = false;
  float touchesPrevPosDifference = 0, touchesCurPosDifference = 0;
  float zoomModifier = 0;
  Vec2 firstTouchPrevPos, secondTouchPrevPos;
  /// Pinch sensitivity: 1 keeps the world distance between the fingers; above 1 zooms faster.
  float zoomModifierSpeed = 1;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool startControlCam = false;
  float minZoom = 5, maxZoom = 8;
  bool canZoom = false;
  bool isFollowPlayerNoClamp = false;
  bool multiTouch = false;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  /// The bounds rule over one level definition, for a view of the given aspect (width / height).
  static CamLimit CamLimitOf(const ChallengeLevelScriptable& level, float aspect);
  /// Bounds for the main-game level the save record points at; level 0 locks player control.
  void NewSetUpCamLimit();
  /// Bounds for the saved challenge level.
  void NewSetUpCamLimitChallenge();
  /// Takes the bounds of this definition (clears canZoom when it cannot be zoomed).
  void SetUpCamLimit(const ChallengeLevelScriptable& level);

  /// Nearest allowed camera position at the current size; a view wider than the bounds is centred.
  Vec3 ClampCamera(Vec3 targetPosition) const;
  /// The same for a given size, never centring (end points of scripted moves).
  Vec3 ClampCameraWithOrthoSize(Vec3 targetPosition, float orthoSize) const;

  /// One step of the smooth follow towards the hero, clamped.
  void FollowPlayer();
  /// Where the camera stands in play for the hero at `hero`: over the hero, shifted so
  /// the hero's whole row (every wall he may tap there) is on screen, and raised, as far as
  /// that row stays in view, so the tower's top is clear of the top HUD. With `size`, the
  /// orthographic size is grown from *size as far as the row needs and written back;
  /// without it the current size is kept and the row fits as far as it can.
  Vec3 PlayFraming(Vec3 hero, float* size = nullptr) const;
  /// One step towards the hero's own position, unclamped.
  void FollowNoClamp();
  /// Scripted look at a target and back to the hero; ends in the battle core's FollowTargetStartFollowPlayer.
  void FollowTarget(Node* target);
  /// Size = clamp(size - increment), then the position is clamped.
  void Zoom(float increment);
  void StartControlCam() { startControlCam = true; }
  void StopControlCam() { startControlCam = false; }

  /// One step of drag handling.
  void DragCamera();
  /// Press and release edges: anchors the drag.
  void GetTouch();
  /// Pans so the world point under the finger stays under it.
  void DragTouch();
  /// Pinch with two fingers and the mouse wheel.
  void ZoomCamera();
  /// Where zooming is off: a short elastic nudge of the view, so a wheel turn is seen
  /// to be heard. One at a time.
  void ZoomRefused(float direction);
  int zoomBounces = 0;  // how many nudges ran (tests)
  /// World point at depth z under the first finger, or the mouse when no finger is down.
  Vec3 GetWorldPosition(float z) const;

  // The camera this drives.
  float orthographicSize() const;
  void SetOrthographicSize(float size);
  Vec3 position() const;
  void SetPosition(Vec3 p);
  /// Width over height of the view.
  float aspect() const;
  /// Share of the view the battle screen's bottom bar covers (0 without one).
  static float BottomHudShare();
  /// Share of the view the battle screen's top HUD covers (0 without one).
  static float TopHudShare();
  /// World height of the tower's top: its highest cells, or the roof's target above them (null
  /// without a built level).
  static std::optional<float> TowerTop();

 private:
  OrthoCamera* Cam();
  /// Fingers still on the screen this frame (a finger lifted this frame is gone already).
  static std::vector<Touch> LiveTouches();
  void LookBackAtHero();

  bool wasControlling_ = false;  // the player had control last frame
  tween::Tween bounce_;
};

}  // namespace tb
