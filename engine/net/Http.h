// One-shot HTTP requests on libcurl, for remote configuration, the geo-IP
// lookup and analytics uploads. The game thread never waits on the network:
// SendHttpRequestAsync runs the request on a worker thread and hands the answer
// back through MainThreadQueue, so the callback runs at the start of a frame.
// TLS certificates are always verified; answers are capped in size; only
// http and https are spoken (also after redirects).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tb {

// Every member has an initializer so designated initializers may name only what they change.
struct HttpRequest {
  std::string method = "GET";  ///< "GET" or "POST"
  std::string url{};
  std::string body{};                                          ///< sent with POST; an empty body is an empty form
  std::vector<std::pair<std::string, std::string>> headers{};  ///< e.g. {"Content-Type", "application/json"}
  double connectTimeoutSeconds = 5;
  double timeoutSeconds = 15;             ///< the whole exchange
  size_t maxResponseBytes = 1024 * 1024;  ///< larger answers are cut off and reported as an error
};

struct HttpResponse {
  long status = 0;      ///< HTTP status; 0 when no answer came
  std::string body{};   ///< the answer's text (empty on error)
  std::string error{};  ///< empty when an answer came (whatever its status)

  /// An answer came back with a 2xx status.
  bool Succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

/// Loads the HTTP library on a worker now, so a first request soon after does not wait for it
/// (it is otherwise loaded by the first request). Returns at once; calling it again does nothing.
void WarmUpHttp();

/// Runs the request on the calling thread (tools, tests). Never throws.
HttpResponse SendHttpRequest(const HttpRequest& request);

/// Runs the request on a worker thread; onDone runs on the main thread at a later MainThreadQueue drain.
/// Requests still running when the program exits are aborted and their callbacks never run.
void SendHttpRequestAsync(HttpRequest request, std::function<void(const HttpResponse&)> onDone);

/// Asynchronous requests sent whose callbacks have not run yet.
int HttpRequestsInFlight();

}  // namespace tb
