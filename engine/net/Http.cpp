/*
 * Runs HTTP requests through a libcurl that is opened at run time. Perform does one whole exchange
 * on the calling thread and reports failures in the response's error text. The asynchronous form
 * queues Perform on HttpWorkers, a pool of at most four threads, and posts the result to
 * MainThreadQueue, where the callback runs. The pool's stopping flag is what the transfer's
 * progress callback polls, so shutting down also cuts short requests already on the wire.
 */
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

#include "engine/core/MainThreadQueue.h"

namespace tb {
namespace {

// libcurl and the thirty-odd libraries behind it (TLS, Kerberos, LDAP, ...) are loaded on the
// first request: binding them at start-up cost every run about 10 ms, and most runs send nothing.
struct Curl {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
  std::string error;  ///< why it could not be loaded; empty once it is

  bool loaded() const { return error.empty(); }
};

// F is deduced from the member passed in, so the looked-up symbol is cast to exactly that member's
// type.
template <typename F>
bool Bind(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

// The static's initializer runs once, and other threads that arrive meanwhile wait for it. A
// failure is kept as well: later calls get the same error and do not try to load again.
const Curl& LoadCurl() {
  static const Curl curl = [] {
    Curl c;
    // Kept loaded for the rest of the run: worker threads may still be inside it at exit.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      c.error = std::string("cannot load libcurl: ") + (why ? why : "unknown reason");
      return c;
    }
    const bool all = Bind(lib, "curl_global_init", c.globalInit) && Bind(lib, "curl_easy_init", c.easyInit) &&
                     Bind(lib, "curl_easy_cleanup", c.easyCleanup) && Bind(lib, "curl_easy_setopt", c.easySetopt) &&
                     Bind(lib, "curl_easy_perform", c.easyPerform) && Bind(lib, "curl_easy_getinfo", c.easyGetinfo) &&
                     Bind(lib, "curl_easy_strerror", c.easyStrerror) && Bind(lib, "curl_slist_append", c.slistAppend) &&
                     Bind(lib, "curl_slist_free_all", c.slistFreeAll);
    if (!all) {
      c.error = "cannot load libcurl: a function is missing";
      return c;
    }
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "cannot start libcurl";
    return c;
  }();
  if (!curl.loaded()) {
    static std::once_flag said;
    std::call_once(said, [] { spdlog::warn("{}; requests fail", curl.error); });
  }
  return curl;
}

// What the two curl callbacks share with Perform during one request.
struct Transfer {
  std::string body;
  size_t cap = 0;
  bool overflowed = false;
  const std::atomic<bool>* abort = nullptr;
};

// Appends a chunk only if the total stays within the cap. With a cap of 100 and 90 bytes held, a
// chunk of 10 fits and one of 11 stops the transfer.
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

// A nonzero result makes curl abort. Without an abort flag the transfer runs until it ends or
// times out.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->abort && t->abort->load() ? 1 : 0;
}

struct CurlFree {
  void operator()(CURL* c) const { LoadCurl().easyCleanup(c); }
  void operator()(curl_slist* l) const { LoadCurl().slistFreeAll(l); }
};

HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* abort) {
  const Curl& api = LoadCurl();
  HttpResponse response;
  if (!api.loaded()) {
    response.error = api.error;
    return response;
  }
  const bool post = request.method == "POST";
  if (!post && request.method != "GET") {
    response.error = "unsupported method " + request.method;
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
  // Lets curl refuse an answer whose announced size is too large; OnData enforces the same limit
  // on what actually arrives.
  api.easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
  api.easySetopt(c, CURLOPT_ACCEPT_ENCODING, "");
  api.easySetopt(c, CURLOPT_USERAGENT, "TowerBreaker/" TB_VERSION);
  api.easySetopt(c, CURLOPT_ERRORBUFFER, errorText);
  api.easySetopt(c, CURLOPT_WRITEFUNCTION, OnData);
  api.easySetopt(c, CURLOPT_WRITEDATA, &transfer);
  // curl calls the progress function only when this is switched off, and aborting at exit depends
  // on that call.
  api.easySetopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easySetopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  api.easySetopt(c, CURLOPT_XFERINFODATA, &transfer);
  if (post) {
    api.easySetopt(c, CURLOPT_POST, 1L);
    // Must come before COPYPOSTFIELDS, which copies the body at once using this size; otherwise
    // curl would measure it as a C string and stop at the first zero byte.
    api.easySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    api.easySetopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    // A failed append returns null and leaves the old list intact, so list is replaced only on
    // success.
    if (curl_slist* grown = api.slistAppend(list, line.c_str())) list = grown;
  }
  // curl does not copy the header list, so it has to live until easyPerform returns.
  std::unique_ptr<curl_slist, CurlFree> headers(list);
  if (headers) api.easySetopt(c, CURLOPT_HTTPHEADER, headers.get());

  CURLcode rc = api.easyPerform(c);
  // Any complete answer counts, so a 404 gives status 404 and an empty error.
  if (rc == CURLE_OK) {
    api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
  } else if (transfer.overflowed || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = "answer larger than " + std::to_string(request.maxResponseBytes) + " bytes";
  } else {
    // The buffer has the more specific text when curl filled it in; otherwise the general text for
    // the code is used.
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

  // Starts a thread only when none is idle and fewer than kMaxThreads exist; beyond that, jobs
  // wait in the queue.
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
      // Set under the mutex, so a worker cannot test the flag, miss the notification and then
      // sleep forever.
      stopping_ = true;
      jobs_.clear();
    }
    wake_.notify_all();
    // Joined without holding the mutex, because a worker needs it to wake up and leave.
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
      // Checked before taking a job: the destructor empties the queue, so there may be no front
      // element.
      if (stopping_) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // The job runs unlocked, so others can submit and pick up work during a slow request.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  // Workers now waiting in Run; guarded by mutex_.
  size_t idle_ = 0;
  // Atomic because running transfers read it without the mutex.
  std::atomic<bool> stopping_{false};
};

}  // namespace

// Loading happens in a pool job, so the caller is not held up. A request that starts meanwhile
// waits inside LoadCurl for the same load.
void WarmUpHttp() {
  static std::once_flag once;
  std::call_once(once, [] { HttpWorkers::Get().Submit([] { (void)LoadCurl(); }); });
}

HttpResponse SendHttpRequest(const HttpRequest& request) { return Perform(request, nullptr); }

static std::atomic<int> gInFlight{0};

// The request is counted before it is queued. Capturing the pool by reference works because its
// destructor joins the threads that run these jobs.
void SendHttpRequestAsync(HttpRequest request, std::function<void(const HttpResponse&)> onDone) {
  auto& workers = HttpWorkers::Get();
  gInFlight.fetch_add(1);
  workers.Submit([&workers, request = std::move(request), onDone = std::move(onDone)]() mutable {
    HttpResponse response = Perform(request, workers.stopping());
    // Once the pool is stopping, the result is dropped and the callback is not posted.
    if (workers.stopping()->load()) {
      gInFlight.fetch_sub(1);
      return;
    }
    MainThreadQueue::Get().Post([onDone = std::move(onDone), response = std::move(response)] {
      if (onDone) onDone(response);
      // Lowered after the callback returns, so a callback that asks HttpRequestsInFlight still
      // finds its own request counted.
      gInFlight.fetch_sub(1);
    });
  });
}

int HttpRequestsInFlight() { return gInFlight.load(); }

}  // namespace tb
