// Finding UI nodes by name for scripted taps: a node whose path ends with the
// given names, shown, interactable, the first thing a tap at its centre
// would reach, and at rest (the same place three frames running).
#pragma once

#include <string>

#include "engine/input/ScriptedInput.h"

namespace tb {

ScriptNodeQuery FindTappableNode(const std::string& nameOrPathEnd);

}  // namespace tb
