// The game's network check: whether any network (mobile data or local
// network) can be used right now.
#pragma once

#include "engine/core/Singleton.h"
#include "engine/net/Connectivity.h"

namespace tb {

class InternetManager : public SingletonBehaviour<InternetManager> {
  TB_COMPONENT(InternetManager)
 public:
  static bool CheckInternetConnection() { return IsNetworkAvailable(); }
};

}  // namespace tb
