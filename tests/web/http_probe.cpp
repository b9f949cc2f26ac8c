// A page that sends the HTTP requests it is given (the page's Module.arguments:
// a JSON list of {method, url, body, header, maxBytes, timeout}) through the
// engine's browser HTTP and prints each answer as "ANSWER <index> <json>".
// Built only for the web, for tests/web/http.test.cjs (the desktop's test glob sees an empty file).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "engine/core/MainThreadQueue.h"
#include "engine/net/Connectivity.h"
#include "engine/net/Http.h"

int main(int argc, char** argv) {
  const nlohmann::json cases = nlohmann::json::parse(argc > 1 ? argv[1] : "[]");
  std::printf("ONLINE %d\n", tb::IsNetworkAvailable() ? 1 : 0);
  const tb::HttpResponse sync = tb::SendHttpRequest({.url = "http://127.0.0.1/"});
  std::printf("SYNC %s\n", nlohmann::json{{"status", sync.status}, {"error", sync.error}}.dump().c_str());
  for (size_t i = 0; i < cases.size(); ++i) {
    const nlohmann::json& c = cases[i];
    tb::HttpRequest request{.method = c.value("method", "GET"),
                            .url = c.value("url", ""),
                            .body = c.value("body", ""),
                            .timeoutSeconds = c.value("timeout", 15.0),
                            .maxResponseBytes = c.value("maxBytes", size_t{1024 * 1024})};
    if (c.contains("header")) request.headers.push_back({"X-Probe", c["header"].get<std::string>()});
    tb::SendHttpRequestAsync(request, [i](const tb::HttpResponse& r) {
      const nlohmann::json answer{{"status", r.status}, {"body", r.body}, {"error", r.error}};
      std::printf("ANSWER %zu %s\n", i, answer.dump().c_str());
    });
  }
  // Answers reach the program at the start of a frame, as in the game.
  emscripten_set_main_loop([] { tb::MainThreadQueue::Get().Drain(); }, 0, 1);
}

#endif  // __EMSCRIPTEN__
