// The canvas geometry lives in the core so input can use it without the UI.
#pragma once

#include "engine/core/CanvasMath.h"
