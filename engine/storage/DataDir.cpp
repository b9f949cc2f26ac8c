/*
 * Picks the folder for saved data and lets one process at a time claim it. The claim is an flock
 * on a file inside the folder, held as long as the DataDirLock keeps its descriptor open; the pid
 * written there only serves the message shown to a second process.
 */
#include "engine/storage/DataDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tb {

// An empty variable counts as unset. The last fallback is relative, so it depends on the working
// directory.
std::string DefaultDataDir() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return (fs::path(xdg) / "towerbreaker").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "towerbreaker").string();
  return "towerbreaker-data";
}

// Returns an object even on failure; callers must check its status.
std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::string& dataDir) {
  namespace fs = std::filesystem;
  std::unique_ptr<DataDirLock> lock(new DataDirLock());
  std::error_code ec;
  // A failure here is not reported itself; it surfaces when open fails.
  fs::create_directories(dataDir, ec);
  const std::string path = (fs::path(dataDir) / "settings.lock").string();
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold the
  // lock after this process ends.
  lock->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock->fd_ < 0) {
    lock->error_ = "cannot make the lock file " + path + ": " + std::strerror(errno);
    return lock;
  }
  if (::flock(lock->fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved before the string work below can change errno.
    const int err = errno;
    if (err != EWOULDBLOCK) {
      lock->error_ = "cannot lock " + path + ": " + std::strerror(err);
      return lock;
    }
    char pid[32] = {};
    const ssize_t n = ::pread(lock->fd_, pid, sizeof pid - 1, 0);
    std::string who = n > 0 ? std::string(pid, static_cast<size_t>(n)) : "";
    while (!who.empty() && (who.back() == '\n' || who.back() == ' ')) who.pop_back();
    lock->status_ = Status::Busy;
    lock->error_ = "the data folder " + dataDir + " is in use by another game" +
                   (who.empty() ? std::string() : " (process " + who + ")");
    return lock;
  }
  // Who holds it, for the message the next one prints; the lock itself is what counts.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Done only once the lock is held, or it would erase the holder's pid. Without truncating, "99"
  // written over "12345" would leave "45" behind on a second line.
  if (::ftruncate(lock->fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(lock->fd_, pid.data(), pid.size(), 0);
  }
  lock->status_ = Status::Held;
  return lock;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace tb
