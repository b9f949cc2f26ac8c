// Where the player's files live: settings store, log file, trace.
#pragma once

#include <memory>
#include <string>

namespace tb {

/// $XDG_DATA_HOME/towerbreaker, else $HOME/.local/share/towerbreaker, else ./towerbreaker-data.
std::string DefaultDataDir();

/// One writer per data folder: an advisory lock on "settings.lock" in the folder, held while the
/// object lives and dropped by the system when the process ends, however it ends (no stale locks).
/// Two games on one folder would each save their own record over the other's.
class DataDirLock {
 public:
  enum class Status {
    Held,         // this process is the folder's writer
    Busy,         // another process holds the folder
    Unavailable,  // no lock file can be made (the store will not be usable either)
  };
  static std::unique_ptr<DataDirLock> Acquire(const std::string& dataDir);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  Status status() const { return status_; }
  bool held() const { return status_ == Status::Held; }
  /// Why the lock is not held ("" when it is): names the folder and, when known, the other process.
  const std::string& error() const { return error_; }

 private:
  DataDirLock() = default;
  int fd_ = -1;
  Status status_ = Status::Unavailable;
  std::string error_;
};

}  // namespace tb
