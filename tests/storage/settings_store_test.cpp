/*
 * Tests the settings store on real SQLite files, including damaged, foreign and write-protected
 * ones and writers killed halfway. Changes live in the store object until Save commits them. When
 * a file cannot be used, Open still returns a working store, but one that is not persistent and
 * refuses to save. The helpers compare raw bytes and folder listings to show that nothing was
 * touched, and ask SQLite itself whether a file is intact. Crash cases run in forked children, so
 * that a kill leaves the test process standing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/storage/Log.h"
#include "engine/storage/SettingsStore.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tb_settings_XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have removed permissions, so they are added back or the delete could fail. The
    // error code versions keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Listing the whole folder also reveals side files, such as a journal, that checking the database
// alone would miss.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void Exec(const fs::path& db, const char* sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  char* msg = nullptr;
  int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &msg);
  EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_close(raw);
}

std::string IntegrityCheck(const fs::path& db) {
  sqlite3* raw = nullptr;
  // Stays as it is if the file cannot be opened, so a failed open can never pass for "ok".
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        raw, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &verdict, nullptr);
  }
  // Also runs after a failed open, because SQLite usually hands out a handle then too, and it has
  // to be closed.
  sqlite3_close(raw);
  return verdict;
}

TEST(SettingsStore, ValuesSurviveReopenOnlyAfterSave) {
  TempDir tmp;
  // None of these nested folders exist yet, so Open has to create the whole chain.
  const fs::path dir = tmp.path() / "not" / "yet" / "there";
  {
    auto store = SettingsStore::Open(dir.string());
    ASSERT_TRUE(store->IsPersistent()) << store->OpenError();
    EXPECT_EQ(store->Location(), (dir / "settings.db").string());
    store->SetInt("SoundTheme", 0);
    store->SetInt("Big", -9'000'000'000'000LL);
    // The explicit length keeps the zero byte inside the string: 10 characters of JSON, the zero
    // and 4 of "tail" make 15. Storing it as a C string would cut it after the brace.
    store->SetString("DataSaved", std::string("{\"coin\":5}\0tail", 15));
    store->SetString("Gone", "x");
    ASSERT_TRUE(store->Save());
    // "Gone" has already been committed, so the second save must delete its row, not just skip
    // writing it.
    store->DeleteKey("Gone");
    store->SetInt("SoundTheme", 1);
    ASSERT_TRUE(store->Save());
    store->SetInt("Unsaved", 7);  // dropped with the store
  }
  auto store = SettingsStore::Open(dir.string());
  ASSERT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->GetInt("SoundTheme", 5), 1);
  EXPECT_EQ(store->GetInt("Big"), -9'000'000'000'000LL);
  EXPECT_EQ(store->GetString("DataSaved"), std::string("{\"coin\":5}\0tail", 15));
  EXPECT_FALSE(store->HasKey("Gone"));
  EXPECT_FALSE(store->HasKey("Unsaved"));
  // A key of the other kind answers the fallback.
  EXPECT_EQ(store->GetInt("DataSaved", 3), 3);
  EXPECT_EQ(store->GetString("SoundTheme", "none"), "none");
  auto all = store->All();
  // Three keys remain, in name order: the deleted and the unsaved one are both gone.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].first, "Big");
  EXPECT_EQ(all[1].first, "DataSaved");
  EXPECT_EQ(all[2].first, "SoundTheme");
  EXPECT_EQ(IntegrityCheck(dir / "settings.db"), "ok");
}

TEST(SettingsStore, InMemoryAndCurrent) {
  auto mem = SettingsStore::InMemory();
  EXPECT_FALSE(mem->IsPersistent());
  mem->SetInt("a", 1);
  // Save succeeds on a store that was asked to be in memory, unlike one that fell back to memory
  // because its file could not be used.
  EXPECT_TRUE(mem->Save());
  EXPECT_EQ(mem->GetInt("a"), 1);

  // With no store set, Current still returns a usable one, held in memory.
  SettingsStore::SetCurrent(nullptr);
  SettingsStore& fallback = SettingsStore::Current();
  EXPECT_FALSE(fallback.IsPersistent());
  auto mine = SettingsStore::InMemory();
  // SetCurrent takes ownership, so the address is noted before the move to compare with
  // afterwards.
  SettingsStore* raw = mine.get();
  SettingsStore::SetCurrent(std::move(mine));
  EXPECT_EQ(&SettingsStore::Current(), raw);
  // Clears the global store, so that later tests do not inherit this one.
  SettingsStore::SetCurrent(nullptr);
}

struct Unreadable {
  const char* name;
  std::function<void(const fs::path& db)> make;
};

class SettingsStoreUnreadable : public ::testing::TestWithParam<Unreadable> {};

// A file that is not a usable store is left exactly as it was, and the game runs on in memory.
TEST_P(SettingsStoreUnreadable, LeftByteIdenticalAndRunsInMemory) {
  TempDir tmp;
  const fs::path db = tmp.path() / "settings.db";
  GetParam().make(db);
  const std::string before = ReadAll(db);
  const auto listing = Listing(tmp.path());

  std::vector<std::string> errors;
  {
    // Only errors are collected, so warnings or info messages cannot upset the count of two below.
    ScopedLogHook hook([&](auto, std::string_view m) { errors.emplace_back(m); }, spdlog::level::err);
    auto store = SettingsStore::Open(tmp.path().string());
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_FALSE(store->OpenError().empty());
    store->SetInt("coin", 10);
    EXPECT_EQ(store->GetInt("coin"), 10);
    // Saving twice checks that each attempt is refused while the log gets only one message, so a
    // game that saves often does not flood it.
    EXPECT_FALSE(store->Save());
    EXPECT_FALSE(store->Save());
  }
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find(db.string()), std::string::npos) << errors[0];
  EXPECT_EQ(errors.size(), 2u) << "one error at open, one on the first refused save";
  EXPECT_EQ(ReadAll(db), before);
  EXPECT_EQ(Listing(tmp.path()), listing);
}

std::string ValidStoreBytes(int keys) {
  TempDir tmp;
  auto store = SettingsStore::Open(tmp.path().string());
  // Values of 300 bytes make 200 keys fill about 60 KB, so cutting the file in half removes many
  // pages and not just some slack.
  for (int i = 0; i < keys; ++i) store->SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
  store->Save();
  // The store is closed before its file is read, so the bytes are those of a finished database.
  store.reset();
  return ReadAll(tmp.path() / "settings.db");
}

INSTANTIATE_TEST_SUITE_P(
    SettingsStore, SettingsStoreUnreadable,
    ::testing::Values(Unreadable{"Garbage",
                                 [](const fs::path& db) {
                                   std::string bytes;
                                   // The formula gives the same meaningless bytes on each run, so
                                   // a failure can be repeated.
                                   for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 251));
                                   WriteAll(db, bytes);
                                 }},
                      Unreadable{"Text", [](const fs::path& db) { WriteAll(db, "coin=10\nSoundTheme=1\n"); }},
                      Unreadable{"HeaderThenGarbage",
                                 [](const fs::path& db) {
                                   // The length of 16 keeps the zero byte that ends SQLite's file
                                   // signature. The signature is thus valid and only what follows
                                   // is wrong, so checking the first bytes alone would accept this
                                   // file.
                                   WriteAll(db, std::string("SQLite format 3\0", 16) + std::string(600, 'x'));
                                 }},
                      Unreadable{
                          "OtherDatabase",
                          [](const fs::path& db) { Exec(db, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
                      Unreadable{"SettingsTableOfAnotherProgram",
                                 [](const fs::path& db) { Exec(db, "CREATE TABLE settings(key TEXT, value)"); }},
                      Unreadable{"UnsupportedValue",
                                 [](const fs::path& db) {
                                   WriteAll(db, ValidStoreBytes(1));
                                   // The table is a real one, but 0.5 is neither an integer nor a
                                   // string, the two kinds the store can hold.
                                   Exec(db, "INSERT INTO settings VALUES('ratio', 0.5)");
                                 }},
                      Unreadable{"Truncated",
                                 [](const fs::path& db) {
                                   std::string bytes = ValidStoreBytes(200);
                                   WriteAll(db, bytes.substr(0, bytes.size() / 2));
                                 }},
                      Unreadable{"Directory", [](const fs::path& db) { fs::create_directory(db); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs body in a child process as an unprivileged user (file permissions mean nothing to root).
int RunUnprivileged(const std::function<int()>& body) {
  // The child leaves through _exit, which skips destructors and exit handlers; otherwise it could
  // delete the parent's temporary folder. The group is dropped before the user, because a process
  // that has given up root may no longer change its group. Exit code 77 means that dropping
  // failed, and the caller then skips the test.
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, so it yields -1, which matches none of the
  // expected codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsStore, NoPermissionLeavesFileAlone) {
  for (auto mode : {fs::perms::none, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
    TempDir tmp;
    // mkdtemp gives access to the owner only. Opening the folder to everyone lets the child reach
    // it under another user, so the file's own mode is the only obstacle.
    fs::permissions(tmp.path(), fs::perms::all);
    {
      auto store = SettingsStore::Open(tmp.path().string());
      store->SetInt("coin", 3);
      ASSERT_TRUE(store->Save());
    }
    const fs::path db = tmp.path() / "settings.db";
    fs::permissions(db, mode);
    const std::string before = ReadAll(db);
    int rc = RunUnprivileged([&] {
      auto store = SettingsStore::Open(tmp.path().string());
      // What can be read is still used; nothing is written.
      if (store->GetInt("coin") != (mode == fs::perms::none ? 0 : 3)) return 2;
      store->SetInt("coin", 4);
      // Exit code 2 above means a wrong value was read; 1 here means the store claimed to be
      // persistent or to have saved; 0 is the wanted result.
      return !store->IsPersistent() && !store->Save() ? 0 : 1;
    });
    if (rc == 77) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(rc, 0) << "mode " << static_cast<int>(mode);
    EXPECT_EQ(ReadAll(db), before);
    // No journal or other side file may be left next to the database.
    EXPECT_EQ(Listing(tmp.path()), std::set<std::string>{"settings.db"});
  }
}

// A writer killed after spilling uncommitted pages into the file leaves a hot journal; opening
// the store rolls it back instead of treating the file as foreign.
TEST(SettingsStore, RollsBackWriterKilledMidTransaction) {
  TempDir tmp;
  const fs::path db = tmp.path() / "settings.db";
  {
    auto store = SettingsStore::Open(tmp.path().string());
    for (int i = 0; i < 50; ++i) store->SetString(std::string("k").append(std::to_string(i)), std::string(500, 'o'));
    ASSERT_TRUE(store->Save());
  }
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    // With a cache of one page SQLite has to write changed pages into the database before the
    // commit, after first saving the old content in the journal.
    sqlite3_exec(raw, "PRAGMA cache_size = 1; BEGIN; UPDATE settings SET value = 'new';", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO settings VALUES('x' || ?1, ?2)", -1, &insert, nullptr);
    const std::string big(900, 'n');
    // 200 rows of 900 bytes come to about 180 KB, far more than the cache can hold, so uncommitted
    // pages are sure to reach the file.
    for (int i = 0; i < 200; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, big.c_str(), -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    // SIGKILL allows no cleanup: the transaction is neither committed nor rolled back, and the
    // journal stays behind.
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Without a leftover journal there would be nothing to roll back and the checks below would
  // prove nothing.
  ASSERT_TRUE(fs::exists(tmp.path() / "settings.db-journal"));

  auto store = SettingsStore::Open(tmp.path().string());
  ASSERT_TRUE(store->IsPersistent()) << store->OpenError();
  // The old 50 keys with their old values mean that both the update and the inserts were undone.
  EXPECT_EQ(store->All().size(), 50u);
  EXPECT_EQ(store->GetString("k7"), std::string(500, 'o'));
  store.reset();
  EXPECT_EQ(IntegrityCheck(db), "ok");
}

// A writer killed at any moment leaves the last committed value or the one before, never a broken store.
TEST(SettingsStore, SurvivesKillDuringSaveLoop) {
  TempDir tmp;
  const std::string dir = tmp.path().string();
  int64_t lastReported = 0;
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto store = SettingsStore::Open(dir);
      if (!store->IsPersistent()) _exit(3);
      // Carries on from the last committed number, so the values keep rising from one round to the
      // next.
      for (int64_t i = store->GetInt("n") + 1; i < 10'000'000; ++i) {
        store->SetInt("n", i);
        store->SetString("text", std::to_string(i) + ":" + std::string(2000 + i % 1000, 'a' + i % 26));
        if (!store->Save()) _exit(4);
        // The number is sent only after Save has returned, so whatever the parent reads has
        // already been committed.
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
      }
      _exit(0);
    }
    // The parent must close its copy of the write end, or the draining loop below would never see
    // the end of the pipe and would hang.
    close(fds[1]);
    // Let the child commit a varying number of times, then kill it wherever it is.
    int64_t got = 0;
    // Round 0 waits for 5 reports and round 5 for 40, which moves the kill to different points in
    // the work.
    for (int k = 0; k < 5 + round * 7; ++k) ASSERT_EQ(read(fds[0], &got, sizeof got), (ssize_t)sizeof got);
    lastReported = got;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child should still be in its loop when killed. A normal exit means that Open, Save or
    // the pipe write failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own: " << status;
    // Drain what the child reported before dying: each report followed a finished Save().
    while (read(fds[0], &got, sizeof got) == (ssize_t)sizeof got) lastReported = got;
    close(fds[0]);

    auto store = SettingsStore::Open(dir);
    ASSERT_TRUE(store->IsPersistent()) << store->OpenError();
    int64_t n = store->GetInt("n");
    EXPECT_GE(n, lastReported);
    // The child may die after a commit but before reporting it, so the file can be one ahead of
    // the last report, never more.
    EXPECT_LE(n, lastReported + 1);
    // The text is derived from the number and both are set before the same Save, so a mismatch
    // would mean that only half of a save reached the file.
    EXPECT_EQ(store->GetString("text"), std::to_string(n) + ":" + std::string(2000 + n % 1000, 'a' + n % 26));
    store.reset();
    EXPECT_EQ(IntegrityCheck(tmp.path() / "settings.db"), "ok");
  }
}

}  // namespace
}  // namespace tb
