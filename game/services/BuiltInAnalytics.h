// The built-in analytics service. Events, user properties and attribution
// reports are written as JSON lines to analytics.jsonl in the data folder
// (one object a line: "name", "params" of text values, "t" local ISO 8601,
// "session"; attribution lines add "kind": "attribution"). The file rolls
// over at 5 MB, keeping one old file (analytics.jsonl.1). With a collector
// address the same lines are posted in batches; lines not yet delivered wait
// in analytics_outbox.jsonl, so they survive being offline and a restart.
// Remote configuration is one GET of a JSON object from its address; no
// address is a failed fetch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/services/AnalyticsBackend.h"

namespace tb {

/// An append-only JSON-lines file that rolls over at `limitBytes`, keeping one old file.
class RollingLog {
 public:
  RollingLog(std::string path, uintmax_t limitBytes) : path_(std::move(path)), limit_(limitBytes) {}
  /// Appends one line (a newline is added); false when the file cannot be written.
  bool Append(const std::string& line);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  uintmax_t limit_;
};

struct BuiltInAnalyticsOptions {
  std::string dataDir{};          ///< "" writes no files
  std::string remoteConfigUrl{};  ///< "" = every fetch fails
  std::string collectorUrl{};     ///< "" = nothing is posted
  bool offline = false;
  int batchSize = 20;
  float flushSeconds = 30;
  std::string session{};
};

class BuiltInAnalytics : public AnalyticsBackend {
 public:
  static constexpr uintmax_t kLogLimitBytes = 5u * 1024u * 1024u;
  static constexpr size_t kRemoteConfigMaxBytes = 64 * 1024;

  explicit BuiltInAnalytics(BuiltInAnalyticsOptions options);
  ~BuiltInAnalytics() override;

  void CheckDependencies(std::function<void(bool, const std::string&)> done) override;
  void FetchRemoteConfig(std::function<void(bool, const std::string&, const RemoteConfigValues&)> done) override;
  void LogEvent(const std::string& name, const AnalyticsParams& params) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;
  void LogAttribution(const std::string& name, const AnalyticsParams& values) override;
  void LogAdRevenue(const std::string& network, const std::string& mediation, double revenue,
                    const std::string& currency, const AnalyticsParams& values) override;
  void Tick() override;
  void Flush() override;

  /// Lines waiting for the collector.
  size_t PendingUploads() const;
  const std::string& logPath() const { return log_.path(); }
  const std::string& outboxPath() const { return outboxPath_; }

 private:
  void Write(const std::string& line);
  void Upload();

  BuiltInAnalyticsOptions options_;
  RollingLog log_;
  std::string outboxPath_;
  size_t pendingSinceUpload_ = 0;
  double lastUpload_ = 0;
  double retryAt_ = 0;  // after a failed upload
  bool uploading_ = false;
  std::shared_ptr<BuiltInAnalytics*> self_;
};

}  // namespace tb
