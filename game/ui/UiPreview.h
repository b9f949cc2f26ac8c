// Screens and popups built on their own, as the game shows them, for the
// `ui` tools and the tests: pictures, node trees and the geometry checks that
// every screen must pass on a phone, a tall phone and a tablet.
#pragma once

#include <string>
#include <vector>

#include "engine/core/CanvasMath.h"

namespace tb {

class Node;

/// Every name BuildUiPreview takes: the screens, the popup types and the named popups.
std::vector<std::string> UiPreviewNames();
/// Builds a screen or popup into the active scene (a screen name such as "Home", a popup type
/// such as "Settings", a named popup, or a layout file name such as "popup_shop"). Popups open
/// over the home screen. Returns the root of its layout, or null with `error` set.
Node* BuildUiPreview(const std::string& name, std::string& error);

/// Problems of a laid-out tree on the current screen size: touch targets under 120 units,
/// graphics reaching outside the canvas, buttons overlapping buttons, labels overlapping labels.
std::vector<std::string> CheckUiGeometry(Node* root, const std::string& label);

/// One layout pass over every canvas, as drawing makes it.
void LayOutUi();

/// Controls a player could tap under an advertisement covering `area` (canvas units), named `what`.
std::vector<std::string> CheckClearOf(Node* root, const Rect& area, const std::string& what, const std::string& label);
/// The strip a banner `height` units tall covers along the bottom edge of root's canvas.
Rect BottomStrip(Node* root, float height);

/// Slash-separated paths of every node under root (root first), one per line, with the node's kind.
std::string UiTreeText(Node* root);

}  // namespace tb
