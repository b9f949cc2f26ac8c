// HTTP and connectivity in a browser: the page's fetch() and navigator.onLine
// stand in for libcurl and the interface list. Built only for the web.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "engine/core/MainThreadQueue.h"
#include "engine/net/Connectivity.h"
#include "engine/net/Http.h"

namespace tb {
namespace {

// One request in flight: what to call, and the texts the page reads until it answers.
struct FetchBlock {
  int id = 0;
  std::string method, url, body, headers;
  double connectMs = 0, timeoutMs = 0, maxBytes = 0;
};

struct Pending {
  std::function<void(const HttpResponse&)> onDone;
  std::unique_ptr<FetchBlock> block;
};

std::mutex& PendingMutex() {
  static std::mutex m;
  return m;
}
std::map<int, Pending>& PendingRequests() {
  static std::map<int, Pending> requests;
  return requests;
}
std::atomic<int> g_nextId{1};
std::atomic<int> g_online{-1};

}  // namespace
}  // namespace tb

extern "C" {

// Called by the page when a request ends: status 0 and an error text when no answer came.
EMSCRIPTEN_KEEPALIVE void tb_http_done(int id, int status, const char* body, int bodyLength, const char* error) {
  tb::Pending pending;
  {
    std::lock_guard<std::mutex> lock(tb::PendingMutex());
    auto it = tb::PendingRequests().find(id);
    if (it == tb::PendingRequests().end()) return;
    pending = std::move(it->second);
    tb::PendingRequests().erase(it);
  }
  tb::HttpResponse response;
  if (error && *error) {
    response.error = error;
  } else {
    response.status = status;
    response.body.assign(body ? body : "", body ? static_cast<size_t>(bodyLength) : 0);
  }
  tb::MainThreadQueue::Get().Post([onDone = std::move(pending.onDone), response = std::move(response)] {
    if (onDone) onDone(response);
  });
}

}  // extern "C"

namespace tb {

// engine/net/web/fetch.js: starts the request on the page's main thread; answers through tb_http_done.
extern "C" void tb_fetch_start(int id, const char* method, const char* url, const char* body, int bodyLength,
                               const char* headers, double connectTimeoutMs, double timeoutMs, double maxBytes);
extern "C" int tb_navigator_online();

namespace {

void StartOnMainThread(void* arg) {
  auto* b = static_cast<FetchBlock*>(arg);
  tb_fetch_start(b->id, b->method.c_str(), b->url.c_str(), b->body.data(), static_cast<int>(b->body.size()),
                 b->headers.c_str(), b->connectMs, b->timeoutMs, b->maxBytes);
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

// The browser's fetch is always there: nothing to load ahead of a first request.
void WarmUpHttp() {}

HttpResponse SendHttpRequest(const HttpRequest&) {
  // A page cannot wait on the network without freezing; only the asynchronous form exists here.
  HttpResponse response;
  response.error = "synchronous requests are not available in the browser";
  return response;
}

void SendHttpRequestAsync(HttpRequest request, std::function<void(const HttpResponse&)> onDone) {
  if (request.method != "GET" && request.method != "POST") {
    HttpResponse response;
    response.error = "unsupported method " + request.method;
    MainThreadQueue::Get().Post([onDone = std::move(onDone), response] {
      if (onDone) onDone(response);
    });
    return;
  }
  const int id = g_nextId++;
  std::string headers = "{";
  for (const auto& [name, value] : request.headers) {
    if (headers.size() > 1) headers += ',';
    headers += JsonString(name) + ":" + JsonString(value);
  }
  headers += "}";
  auto block = std::make_unique<FetchBlock>(
      FetchBlock{id, request.method, request.url, request.body, headers, request.connectTimeoutSeconds * 1000,
                 request.timeoutSeconds * 1000, static_cast<double>(request.maxResponseBytes)});
  FetchBlock* raw = block.get();
  {
    std::lock_guard<std::mutex> lock(PendingMutex());
    PendingRequests()[id] = Pending{std::move(onDone), std::move(block)};
  }
  emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, StartOnMainThread, raw);
}

int HttpRequestsInFlight() {
  std::lock_guard<std::mutex> lock(PendingMutex());
  return static_cast<int>(PendingRequests().size());
}

bool IsNetworkAvailable() {
  const int forced = g_online.load();
  if (forced >= 0) return forced == 1;
  return tb_navigator_online() == 1;
}

void SetNetworkAvailableOverride(std::optional<bool> available) { g_online = available ? (*available ? 1 : 0) : -1; }

}  // namespace tb

#endif  // __EMSCRIPTEN__
