// Opens a web address in the system browser. Every request is traced as
// "open_url" {"url"}; headless runs only trace it.
#pragma once

#include <functional>
#include <string>

namespace tb {

/// False when the address is empty or the system refused it.
bool OpenURL(const std::string& url);
/// Replaces the browser for tests; null restores it.
std::function<bool(const std::string&)>& OpenUrlHook();

}  // namespace tb
