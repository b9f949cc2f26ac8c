// "Can any network be used right now?" asked of the operating system, not by
// contacting a server: an interface other than loopback that is up, running
// and has an address that can leave the machine.
#pragma once

#include <optional>

namespace tb {

/// True when a non-loopback interface is up with a routable IPv4 or IPv6 address.
bool IsNetworkAvailable();
/// Forces IsNetworkAvailable's answer (offline runs, tests); nullopt asks the system again.
void SetNetworkAvailableOverride(std::optional<bool> available);

}  // namespace tb
