/*
 * Turns events, user properties and attribution reports into single JSON lines, appends them to a
 * local log and, when a collector address is set, to an outbox file too. Tick watches a counter of
 * waiting lines and starts Upload when a batch is full or old enough; the answer then removes the
 * sent lines or sets a retry time. The outbox on disk is the real queue, and the counter spares
 * Tick a file read each frame. The answer reaches the object through a weak handle that the
 * destructor clears.
 */
#include "game/services/BuiltInAnalytics.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/net/Http.h"

namespace tb {

namespace fs = std::filesystem;
using OJson = nlohmann::ordered_json;

namespace {

std::string IsoNow() {
  const DateTime d = Clock::ToCivil(static_cast<int64_t>(std::floor(Clock::NowSeconds())));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return buf;
}

OJson ParamsObject(const AnalyticsParams& params) {
  // Starting from an explicit object makes an empty parameter list come out as {} and not as null.
  OJson p = OJson::object();
  for (const auto& [k, v] : params) p[k] = v;
  return p;
}

// A file that is missing or cannot be opened gives an empty list, the same as an empty file. Blank
// lines are skipped, so the size of the result is the number of stored lines with content.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Writes the lines from index `from` on to a temporary file and renames it over the target, so a
// failure before the rename leaves the old file as it was. With `from` equal to the line count the
// target ends up empty.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines, size_t from) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    for (size_t i = from; i < lines.size(); ++i) out << lines[i] << '\n';
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

// Posts the answer of a finished job to the main thread on the next frame.
void PostNextFrame(std::function<void()> fn) { MainThreadQueue::Get().Post(std::move(fn)); }

}  // namespace

bool RollingLog::Append(const std::string& line) {
  std::error_code ec;
  const uintmax_t size = fs::exists(path_, ec) ? fs::file_size(path_, ec) : 0;
  // The added 1 is the newline. With a limit of 100, a file of 90 bytes takes a line of 9 (exactly
  // 100) but rolls over for one of 10. An empty file is not rolled, so a line longer than the
  // limit still gets written.
  if (!ec && size > 0 && size + line.size() + 1 > limit_) {
    fs::rename(path_, path_ + ".1", ec);  // replaces the older file
    if (ec) spdlog::warn("analytics: cannot roll {} over: {}", path_, ec.message());
  }
  std::ofstream out(path_, std::ios::app);
  if (!out) return false;
  out << line << '\n';
  return static_cast<bool>(out);
}

BuiltInAnalytics::BuiltInAnalytics(BuiltInAnalyticsOptions options)
    : options_(std::move(options)),
      log_(options_.dataDir.empty() ? "" : options_.dataDir + "/analytics.jsonl", kLogLimitBytes),
      outboxPath_(options_.dataDir.empty() ? "" : options_.dataDir + "/analytics_outbox.jsonl"),
      self_(std::make_shared<BuiltInAnalytics*>(this)) {
  if (!options_.dataDir.empty()) {
    std::error_code ec;
    fs::create_directories(options_.dataDir, ec);
  }
  // What an earlier run could not deliver goes first.
  if (!options_.collectorUrl.empty() && !outboxPath_.empty()) {
    pendingSinceUpload_ = ReadLines(outboxPath_).size();
    // A last upload this far in the past makes the age test in Tick pass at once, so even 3
    // leftover lines with a batch size of 20 go out without waiting for flushSeconds.
    lastUpload_ = -1e9;
  }
}

// An upload may still be running; its callback finds the null pointer, or no handle at all, and
// leaves the object alone.
BuiltInAnalytics::~BuiltInAnalytics() { *self_ = nullptr; }

void BuiltInAnalytics::CheckDependencies(std::function<void(bool, const std::string&)> done) {
  PostNextFrame([done = std::move(done)] {
    if (done) done(true, "Available");
  });
}

void BuiltInAnalytics::FetchRemoteConfig(
    std::function<void(bool, const std::string&, const RemoteConfigValues&)> done) {
  auto fail = [done](const std::string& why) {
    PostNextFrame([done, why] {
      if (done) done(false, why, RemoteConfigValues{});
    });
  };
  if (options_.remoteConfigUrl.empty()) return fail("no remote configuration address is set");
  if (options_.offline) return fail("offline");
  HttpRequest request;
  request.url = options_.remoteConfigUrl;
  request.timeoutSeconds = 10;
  request.connectTimeoutSeconds = 5;
  request.maxResponseBytes = kRemoteConfigMaxBytes;
  request.headers = {{"Accept", "application/json"}};
  // Only the callback is captured, not this object, so the answer can arrive after the service is
  // gone.
  SendHttpRequestAsync(request, [done](const HttpResponse& r) {
    if (!r.Succeeded()) {
      if (done) done(false, r.error.empty() ? "HTTP status " + std::to_string(r.status) : r.error, {});
      return;
    }
    std::string error;
    std::optional<RemoteConfigValues> values = ParseRemoteConfig(r.body, error);
    if (done) done(values.has_value(), error, values.value_or(RemoteConfigValues{}));
  });
}

void BuiltInAnalytics::Write(const std::string& line) {
  if (log_.path().empty()) return;
  if (!log_.Append(line)) spdlog::warn("analytics: cannot write {}", log_.path());
  if (options_.collectorUrl.empty() || outboxPath_.empty()) return;
  std::error_code ec;
  if (fs::exists(outboxPath_, ec) && fs::file_size(outboxPath_, ec) > kLogLimitBytes) {
    // Long offline: the older half gives way, so the outbox cannot fill the disk.
    std::vector<std::string> lines = ReadLines(outboxPath_);
    // The cut rounds in favour of newer lines: of 7 lines the first 3 go and 4 stay.
    WriteLines(outboxPath_, lines, lines.size() / 2);
    spdlog::warn("analytics: the collector has been unreachable for long; older events were dropped");
  }
  std::ofstream out(outboxPath_, std::ios::app);
  if (out) out << line << '\n';
  ++pendingSinceUpload_;
}

void BuiltInAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
  OJson line{{"name", name}, {"params", ParamsObject(params)}, {"t", IsoNow()}, {"session", options_.session}};
  Write(line.dump());
}

void BuiltInAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  OJson line{{"name", "user_property"},
             {"params", {{"name", name}, {"value", value}}},
             {"t", IsoNow()},
             {"session", options_.session},
             {"kind", "user_property"}};
  Write(line.dump());
}

void BuiltInAnalytics::LogAttribution(const std::string& name, const AnalyticsParams& values) {
  OJson line{{"name", name},
             {"params", ParamsObject(values)},
             {"t", IsoNow()},
             {"session", options_.session},
             {"kind", "attribution"}};
  Write(line.dump());
}

void BuiltInAnalytics::LogAdRevenue(const std::string& network, const std::string& mediation, double revenue,
                                    const std::string& currency, const AnalyticsParams& values) {
  // The revenue is turned into text because the line format holds text values: 0.25 becomes
  // "0.25".
  OJson params{
      {"network", network}, {"mediation", mediation}, {"revenue", OJson(revenue).dump()}, {"currency", currency}};
  // Runs after the fixed fields, so an extra value named like one of them, such as currency,
  // replaces it.
  for (const auto& [k, v] : values) params[k] = v;
  OJson line{{"name", "ad_revenue"},
             {"params", params},
             {"t", IsoNow()},
             {"session", options_.session},
             {"kind", "attribution"}};
  Write(line.dump());
}

size_t BuiltInAnalytics::PendingUploads() const { return outboxPath_.empty() ? 0 : ReadLines(outboxPath_).size(); }

void BuiltInAnalytics::Tick() {
  if (options_.collectorUrl.empty() || options_.offline || uploading_ || pendingSinceUpload_ == 0) return;
  const double now = Time::unscaledTime();
  // The pause after a failure outranks the batch test: even a full batch waits until retryAt_.
  if (now < retryAt_) return;
  // With the defaults, 5 waiting lines go out once 30 seconds have passed since the last attempt,
  // while 20 go out at once.
  if (pendingSinceUpload_ < static_cast<size_t>(options_.batchSize) &&
      now - lastUpload_ < static_cast<double>(options_.flushSeconds))
    return;
  Upload();
}

void BuiltInAnalytics::Flush() {
  // The run ends: whatever is in the outbox stays there for the next run.
}

void BuiltInAnalytics::Upload() {
  std::vector<std::string> lines = ReadLines(outboxPath_);
  lastUpload_ = Time::unscaledTime();
  if (lines.empty()) {
    pendingSinceUpload_ = 0;
    return;
  }
  const size_t count = std::min(lines.size(), static_cast<size_t>(options_.batchSize));
  OJson batch = OJson::array();
  for (size_t i = 0; i < count; ++i) {
    // Parsing without exceptions marks a damaged line as discarded. It is left out of the request
    // but still counted in `count`, so it leaves the outbox with its batch and cannot block the
    // queue.
    OJson e = OJson::parse(lines[i], nullptr, false);
    if (!e.is_discarded()) batch.push_back(std::move(e));
  }
  HttpRequest request;
  request.method = "POST";
  request.url = options_.collectorUrl;
  request.body = OJson{{"events", batch}}.dump();
  request.headers = {{"Content-Type", "application/json"}};
  request.timeoutSeconds = 15;
  request.maxResponseBytes = 16 * 1024;
  // Keeps Tick from starting a second request that would send the same lines again.
  uploading_ = true;
  std::weak_ptr<BuiltInAnalytics*> weak = self_;
  SendHttpRequestAsync(request, [weak, count](const HttpResponse& r) {
    auto self = weak.lock();
    if (!self || !*self) return;
    BuiltInAnalytics& me = **self;
    me.uploading_ = false;
    if (!r.Succeeded()) {
      me.retryAt_ = Time::unscaledTime() + static_cast<double>(me.options_.flushSeconds);
      spdlog::warn("analytics: the collector did not take {} events ({}); they wait on disk", count,
                   r.error.empty() ? "HTTP status " + std::to_string(r.status) : r.error);
      return;
    }
    // Only the lines sent leave the outbox; lines written meanwhile stay.
    std::vector<std::string> now = ReadLines(me.outboxPath_);
    // If 20 lines were sent and 23 are there now, the first 20 go and the counter becomes 3. The
    // minimum covers an outbox that has become shorter than the batch.
    WriteLines(me.outboxPath_, now, std::min(count, now.size()));
    me.pendingSinceUpload_ = now.size() > count ? now.size() - count : 0;
  });
}

}  // namespace tb
