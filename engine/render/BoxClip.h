// Triangles cut to a pixel box on the CPU: the changed places of a frame then go out together
// in one call, where scissoring each place would cost a call of its own.
#pragma once

#include <vector>

#include "engine/render/DrawList.h"

namespace tb {

/// Appends the part of triangle (a, b, c) inside the box [x0, x1] x [y0, y1] to out, three
/// vertices a triangle (a fan over the cut polygon); nothing when they do not meet. Colours and
/// uvs are interpolated where an edge is cut; vertices inside keep their values, and a cut lies
/// exactly on the box's edge, so the pixels whose centres are inside the box are the ones the
/// whole triangle covers there.
void ClipTriangleToBox(const Vertex& a, const Vertex& b, const Vertex& c, float x0, float y0, float x1, float y1,
                       std::vector<Vertex>& out);

}  // namespace tb
