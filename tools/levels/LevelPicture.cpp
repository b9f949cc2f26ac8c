#include "tools/levels/LevelPicture.h"

namespace tb {
bool RenderLevelPicture(const ChallengeLevelScriptable&, const std::string&, const std::string&, const std::string&,
                        const std::string&, LevelPictureInfo*, std::string* error) {
  if (error) *error = "not yet";
  return false;
}
}  // namespace tb
