// Compares two draw lists as bytes and numbers, so "same picture" means the same submit.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/render/DrawList.h"

namespace tb {

// A failed ASSERT returns from this function only; the caller carries on with its test.
inline void ExpectSameList(const DrawList& got, const DrawList& want, const std::string& what) {
  SCOPED_TRACE(what);
  // The byte comparison below reads both buffers over the length of the first, so the sizes must
  // match before it runs.
  ASSERT_EQ(got.vertices().size(), want.vertices().size());
  if (!got.vertices().empty()) {
    EXPECT_EQ(std::memcmp(got.vertices().data(), want.vertices().data(), got.vertices().size() * sizeof(Vertex)), 0);
  }
  EXPECT_EQ(got.indices(), want.indices());
  ASSERT_EQ(got.commands().size(), want.commands().size());
  for (size_t i = 0; i < got.commands().size(); ++i) {
    const DrawCommand &a = got.commands()[i], &b = want.commands()[i];
    // Textures are compared by pointer, so two images with equal pixels still count as different.
    // The sequence number must match too, not just the geometry.
    EXPECT_TRUE(a.key == b.key && a.texture == b.texture && a.firstIndex == b.firstIndex &&
                a.indexCount == b.indexCount && a.seq == b.seq)
        << "command " << i;
  }
  ASSERT_EQ(got.occluders().size(), want.occluders().size());
  for (size_t i = 0; i < got.occluders().size(); ++i) {
    const auto &a = got.occluders()[i], &b = want.occluders()[i];
    EXPECT_TRUE(a.seq == b.seq && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1) << "occluder " << i;
  }
}

}  // namespace tb
