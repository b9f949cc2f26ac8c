#include "engine/net/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "engine/core/MainThreadQueue.h"

namespace tb {
namespace {

struct Transfer {
  std::string body;
  size_t cap = 0;
  bool overflowed = false;
  const std::atomic<bool>* abort = nullptr;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > t->cap) {
    t->overflowed = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  t->body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->abort && t->abort->load() ? 1 : 0;
}

// libcurl and its TLS stack are several MiB of resident pages once mapped, and most runs never
// ask the network anything, so the library is opened by the first request, not at start-up.
struct CurlApi {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
  std::string error;  // why the library could not be used; empty once it is ready
};

const CurlApi& Curl() {
  static const CurlApi api = [] {
    CurlApi a;
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      a.error = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
      spdlog::error("http: {}", a.error);
      return a;
    }
    bool ok = true;
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      ok = ok && fn != nullptr;
    };
    bind(a.globalInit, "curl_global_init");
    bind(a.easyInit, "curl_easy_init");
    bind(a.easyCleanup, "curl_easy_cleanup");
    bind(a.easySetopt, "curl_easy_setopt");
    bind(a.easyPerform, "curl_easy_perform");
    bind(a.easyGetinfo, "curl_easy_getinfo");
    bind(a.easyStrerror, "curl_easy_strerror");
    bind(a.slistAppend, "curl_slist_append");
    bind(a.slistFreeAll, "curl_slist_free_all");
    if (!ok) {
      a.error = "libcurl lacks a function this program uses";
    } else if (a.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      a.error = "libcurl did not start";
    }
    if (!a.error.empty()) spdlog::error("http: {}", a.error);
    return a;  // the library stays loaded for the rest of the run
  }();
  return api;
}

struct CurlFree {
  void operator()(CURL* c) const { Curl().easyCleanup(c); }
  void operator()(curl_slist* l) const { Curl().slistFreeAll(l); }
};

HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* abort) {
  HttpResponse response;
  const bool post = request.method == "POST";
  if (!post && request.method != "GET") {
    response.error = "unsupported method " + request.method;
    return response;
  }
  const CurlApi& api = Curl();
  if (!api.error.empty()) {
    response.error = api.error;
    return response;
  }
  std::unique_ptr<CURL, CurlFree> curl(api.easyInit());
  if (!curl) {
    response.error = "cannot start a request";
    return response;
  }
  CURL* c = curl.get();
  Transfer transfer;
  transfer.cap = request.maxResponseBytes;
  transfer.abort = abort;
  char errorText[CURL_ERROR_SIZE] = {};

  api.easySetopt(c, CURLOPT_URL, request.url.c_str());
  api.easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easySetopt(c, CURLOPT_MAXREDIRS, 5L);
  api.easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easySetopt(c, CURLOPT_NOSIGNAL, 1L);  // required on worker threads
  api.easySetopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutSeconds * 1000));
  api.easySetopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
  api.easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
  api.easySetopt(c, CURLOPT_ACCEPT_ENCODING, "");
  api.easySetopt(c, CURLOPT_USERAGENT, "TowerBreaker/" TB_VERSION);
  api.easySetopt(c, CURLOPT_ERRORBUFFER, errorText);
  api.easySetopt(c, CURLOPT_WRITEFUNCTION, OnData);
  api.easySetopt(c, CURLOPT_WRITEDATA, &transfer);
  api.easySetopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easySetopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  api.easySetopt(c, CURLOPT_XFERINFODATA, &transfer);
  if (post) {
    api.easySetopt(c, CURLOPT_POST, 1L);
    api.easySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    api.easySetopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    if (curl_slist* grown = api.slistAppend(list, line.c_str())) list = grown;
  }
  std::unique_ptr<curl_slist, CurlFree> headers(list);
  if (headers) api.easySetopt(c, CURLOPT_HTTPHEADER, headers.get());

  CURLcode rc = api.easyPerform(c);
  if (rc == CURLE_OK) {
    api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
  } else if (transfer.overflowed || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = "answer larger than " + std::to_string(request.maxResponseBytes) + " bytes";
  } else {
    response.error = errorText[0] ? errorText : api.easyStrerror(rc);
  }
  return response;
}

// A few worker threads, created as requests come. At exit they abort what is
// in flight and are joined, so no thread outlives the queue it posts to.
class HttpWorkers {
 public:
  static HttpWorkers& Get() {
    static HttpWorkers workers;
    return workers;
  }

  void Submit(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ == 0 && threads_.size() < kMaxThreads) threads_.emplace_back([this] { Run(); });
    wake_.notify_one();
  }

  const std::atomic<bool>* stopping() const { return &stopping_; }

  ~HttpWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  static constexpr size_t kMaxThreads = 4;

  // Built after the queue, so destroyed before it.
  HttpWorkers() { MainThreadQueue::Get(); }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (stopping_) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace

HttpResponse SendHttpRequest(const HttpRequest& request) { return Perform(request, nullptr); }

void SendHttpRequestAsync(HttpRequest request, std::function<void(const HttpResponse&)> onDone) {
  auto& workers = HttpWorkers::Get();
  workers.Submit([&workers, request = std::move(request), onDone = std::move(onDone)]() mutable {
    HttpResponse response = Perform(request, workers.stopping());
    if (workers.stopping()->load()) return;
    MainThreadQueue::Get().Post([onDone = std::move(onDone), response = std::move(response)] {
      if (onDone) onDone(response);
    });
  });
}

}  // namespace tb
