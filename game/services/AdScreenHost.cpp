/*
 * Keeps the process-wide pointer to the current host, without owning it.
 */
#include "game/services/AdScreenHost.h"

namespace tb {

namespace {
AdScreenHost* g_host = nullptr;
}

AdScreenHost* AdScreenHost::Current() { return g_host; }
void AdScreenHost::SetCurrent(AdScreenHost* host) { g_host = host; }

}  // namespace tb
