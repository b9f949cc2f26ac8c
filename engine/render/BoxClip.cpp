#include "engine/render/BoxClip.h"

#include <algorithm>
#include <cmath>

namespace tb {

namespace {

struct ClipPoint {
  float x, y, c[4], u, v;
  bool cut;  // made by a cut: its colour is rounded back to bytes
  const Vertex* original;
};

ClipPoint FromVertex(const Vertex& p) {
  return {p.x, p.y, {float(p.r), float(p.g), float(p.b), float(p.a)}, p.u, p.v, false, &p};
}

ClipPoint Lerp(const ClipPoint& p, const ClipPoint& q, float t) {
  ClipPoint r;
  r.x = p.x + (q.x - p.x) * t;
  r.y = p.y + (q.y - p.y) * t;
  for (int k = 0; k < 4; ++k) r.c[k] = p.c[k] + (q.c[k] - p.c[k]) * t;
  r.u = p.u + (q.u - p.u) * t;
  r.v = p.v + (q.v - p.v) * t;
  r.cut = true;
  r.original = nullptr;
  return r;
}

Vertex ToVertex(const ClipPoint& p) {
  if (!p.cut) return *p.original;
  auto byte = [](float c) { return static_cast<uint8_t>(std::clamp(std::lround(c), 0L, 255L)); };
  return {p.x, p.y, byte(p.c[0]), byte(p.c[1]), byte(p.c[2]), byte(p.c[3]), p.u, p.v};
}

// One side of the box: keeps the points with axis coordinate >= edge (sign 1) or <= edge
// (sign -1). A cut point gets the edge's coordinate exactly.
int ClipSide(const ClipPoint* in, int n, ClipPoint* out, bool alongX, float edge, float sign) {
  auto coord = [&](const ClipPoint& p) { return alongX ? p.x : p.y; };
  auto inside = [&](const ClipPoint& p) { return (coord(p) - edge) * sign >= 0; };
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const ClipPoint& p = in[i];
    const ClipPoint& q = in[(i + 1) % n];
    const bool pin = inside(p), qin = inside(q);
    if (pin) out[m++] = p;
    if (pin != qin) {
      ClipPoint r = Lerp(p, q, (edge - coord(p)) / (coord(q) - coord(p)));
      (alongX ? r.x : r.y) = edge;
      out[m++] = r;
    }
  }
  return m;
}

}  // namespace

void ClipTriangleToBox(const Vertex& a, const Vertex& b, const Vertex& c, float x0, float y0, float x1, float y1,
                       std::vector<Vertex>& out) {
  // A triangle cut by four sides has at most seven corners.
  ClipPoint bufA[9], bufB[9];
  bufA[0] = FromVertex(a), bufA[1] = FromVertex(b), bufA[2] = FromVertex(c);
  int n = 3;
  n = ClipSide(bufA, n, bufB, true, x0, 1);
  n = ClipSide(bufB, n, bufA, true, x1, -1);
  n = ClipSide(bufA, n, bufB, false, y0, 1);
  n = ClipSide(bufB, n, bufA, false, y1, -1);
  if (n < 3) return;
  const Vertex first = ToVertex(bufA[0]);
  Vertex prev = ToVertex(bufA[1]);
  for (int i = 2; i < n; ++i) {
    const Vertex next = ToVertex(bufA[i]);
    out.push_back(first);
    out.push_back(prev);
    out.push_back(next);
    prev = next;
  }
}

}  // namespace tb
