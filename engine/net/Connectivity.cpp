/*
 * Decides whether a network is usable by looking through the system's interface list for one
 * routable address, unless an override, kept in an atomic and read first, already gives the
 * answer.
 */
#include "engine/net/Connectivity.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>

namespace tb {
namespace {

// -1: ask the system; 0 / 1: forced answer.
std::atomic<int> g_override{-1};

bool Routable(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    bool loopback = (a >> 24) == 127;
    bool linkLocal = (a >> 16) == 0xA9FE;  // 169.254/16: no DHCP answer, nothing to reach
    return a != 0 && !loopback && !linkLocal;
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a);
  }
  return false;
}

}  // namespace

bool IsNetworkAvailable() {
  int forced = g_override.load();
  if (forced >= 0) return forced == 1;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // An interface can be listed without an address.
    if (!i->ifa_addr) continue;
    unsigned flags = i->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) found = Routable(i->ifa_addr);
  }
  // The loop ends through its condition, not a return, so the list is freed on a hit as well.
  freeifaddrs(list);
  return found;
}

void SetNetworkAvailableOverride(std::optional<bool> available) { g_override = available ? (*available ? 1 : 0) : -1; }

}  // namespace tb
