// The saved game sits in SQLite so that a write which returned survives a killed process and a torn or
// foreign file is noticed instead of half-read. WAL with synchronous=NORMAL commits without an fsync per
// write: the committed frames are in the kernel the moment the setter returns, which is what a crash of
// the game needs, and it is cheap enough to save on every change. Reads come from a cache filled at open
// so a frame never waits on the disk. A bad file is only ever moved aside, never deleted or written over:
// the player's progress is not ours to drop.
#include "engine/store/store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace ks {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "kickstand.lock";
constexpr const char* kUpsertSql =
    "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

using Value = std::variant<std::int32_t, float, std::string>;

StoreType type_of_value(const Value& v) {
  switch (v.index()) {
    case 0:
      return StoreType::Int;
    case 1:
      return StoreType::Float;
    default:
      return StoreType::String;
  }
}

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

std::string os_reason(int err) { return std::strerror(err); }

bool is_damage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What one attempt at opening the file found. Only `Damaged` allows moving the file aside; anything else
// (busy, I/O error, read-only) may be passing, and the file is left exactly where it is.
struct Attempt {
  enum class Outcome { Ok, Damaged, Failed } outcome = Outcome::Ok;
  StoreError::Kind kind = StoreError::Kind::Failed;
  std::string reason;
};

bool is_disk_full(int rc, sqlite3* db) {
  const int err = db ? sqlite3_system_errno(db) : 0;
  return (rc & 0xff) == SQLITE_FULL || err == ENOSPC || err == EDQUOT;
}

// SQLite says "disk I/O error" for most things the disk refuses; the player deserves the actual cause.
std::string reason_of(int rc, sqlite3* db) {
  if (is_disk_full(rc, db)) return "the disk is full";
  if (db && sqlite3_system_errno(db) == EROFS) return "the disk is read-only";
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

Attempt from_rc(int rc, sqlite3* db) {
  Attempt a;
  a.outcome = is_damage(rc) ? Attempt::Outcome::Damaged : Attempt::Outcome::Failed;
  if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM) a.kind = StoreError::Kind::Unwritable;
  if (is_disk_full(rc, db)) a.kind = StoreError::Kind::DiskFull;
  a.reason = reason_of(rc, db);
  return a;
}

Attempt failed_os(int err, const std::string& what) {
  Attempt a{Attempt::Outcome::Failed, StoreError::Kind::Failed,
            fmt::format("{}: {}", what, std::strerror(err))};
  if (err == ENOSPC || err == EDQUOT) {
    a.kind = StoreError::Kind::DiskFull;
    a.reason = "the disk is full";
  } else if (err == EACCES || err == EPERM || err == EROFS) {
    a.kind = StoreError::Kind::Unwritable;
  }
  return a;
}

Attempt damaged(std::string reason) {
  return {Attempt::Outcome::Damaged, StoreError::Kind::Failed, std::move(reason)};
}

// Finalizes on every path out of a check.
struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(st); }
  int prepare(sqlite3* db, const char* sql) { return sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
};

std::string column_text(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// The first row of a one-column query, or the failure that stopped it.
Attempt query_text(sqlite3* db, const char* sql, std::string* out) {
  Statement s;
  int rc = s.prepare(db, sql);
  if (rc != SQLITE_OK) return from_rc(rc, db);
  rc = sqlite3_step(s.st);
  if (rc == SQLITE_ROW) {
    *out = column_text(s.st, 0);
    rc = SQLITE_DONE;
  }
  if (rc != SQLITE_DONE) return from_rc(rc, db);
  return {};
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A rename that never replaces what is already at `to`, so no earlier damaged file is ever written over.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // Filesystems without RENAME_NOREPLACE: we hold the directory lock, so check-then-rename is safe enough.
  if (exists_no_follow(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A rename or a new entry is only durable once its directory is synced.
int sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc == EINVAL ? 0 : rc;  // some filesystems cannot sync a directory; nothing more to do there
}

// The smallest page SQLite writes; anything shorter is a cut-off file, not an empty game.
constexpr std::uintmax_t kMinDatabaseBytes = 512;

// What is at the save's path before SQLite sees it: SQLite would block on a FIFO, fail on a directory and
// take a 0-byte file for a new, empty game.
std::optional<std::string> not_a_save(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // nothing there: a new game
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return "it is a link to nothing";
  if (S_ISDIR(st.st_mode)) return "it is a directory, not a file";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  if (static_cast<std::uintmax_t>(st.st_size) < kMinDatabaseBytes)
    return fmt::format("it is only {} bytes long, too short to be a saved game", st.st_size);
  return std::nullopt;
}

std::string text_of(const Value& v) {
  switch (v.index()) {
    case 0:
      return fmt::format("{}", std::get<0>(v));
    case 1:
      return fmt::format("{}", std::get<1>(v));
    default:
      return std::get<2>(v);
  }
}

constexpr const char* kAsideSuffix = ".damaged-";
constexpr const char* kMovingSuffix = ".moving";

}  // namespace

struct Store::Impl {
  Impl(Log& l, fs::path d) : log(l), dir(std::move(d)), path(dir / kFileName) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (db && !pending.empty() && depth == 0) commit();
    if (!pending.empty()) {
      log.error(fmt::format("{} changes to the saved game {} could not be saved before closing: {}.",
                            pending.size(), path.string(), problem));
    }
    close_db();
    if (lock_fd >= 0) ::close(lock_fd);
  }

  void close_db() {
    for (sqlite3_stmt** st : {&upsert, &begin, &commit_st, &rollback}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
  }

  std::optional<StoreError> lock();
  Attempt create_fresh();
  Attempt try_open();
  Attempt load_cache();
  std::optional<StoreError> move_aside(const std::string& reason);
  std::optional<StoreError> finish_interrupted_moves();
  std::optional<StoreError> move_into(const fs::path& moving);
  void set(std::string_view key, Value value);
  int write_row(const std::string& key, const Value& value);
  bool commit();
  void point() {
    ++points;
    if (hook) hook(points);
  }

  Log& log;
  fs::path dir;
  fs::path path;
  int lock_fd = -1;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit_st = nullptr;
  sqlite3_stmt* rollback = nullptr;
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> cache;
  // Keys whose cached value the file does not hold yet, in the order they were first set.
  std::vector<std::string> pending;
  std::unordered_set<std::string, KeyHash, std::equal_to<>> pending_set;
  int depth = 0;
  int points = 0;
  std::string problem;
  fs::path kept_aside;
  WriteListener listener;
  CommitHook hook;
};

std::optional<StoreError> Store::Impl::lock() {
  const fs::path lock_path = dir / kLockName;
  lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd < 0) {
    const int err = errno;
    if (err == ENOSPC || err == EDQUOT) {
      return StoreError{
          StoreError::Kind::DiskFull,
          fmt::format("The saved game in {} cannot be opened: the disk is full.", dir.string())};
    }
    return StoreError{StoreError::Kind::Unwritable,
                      fmt::format("The data directory {} is not writable: could not create {}: {}.",
                                  dir.string(), lock_path.string(), os_reason(err))};
  }
  // flock, not fcntl: flock locks belong to the open file description, so a second Store in this very
  // process conflicts too, and the kernel drops the lock when a crashed process's descriptors close.
  int rc;
  do {
    rc = ::flock(lock_fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return std::nullopt;
  const int err = errno;
  ::close(lock_fd);
  lock_fd = -1;
  if (err == EWOULDBLOCK) {
    return StoreError{
        StoreError::Kind::Locked,
        fmt::format("Another copy of Kickstand is already running with the saved game in {}.", dir.string())};
  }
  return StoreError{StoreError::Kind::Failed, fmt::format("The saved game in {} could not be locked: {}.",
                                                          dir.string(), os_reason(err))};
}

// A new save is built under another name and renamed into place, so a file at the save's path always
// holds at least our table: a short or empty one there can only be damage.
Attempt Store::Impl::create_fresh() {
  const fs::path temp = path.string() + ".new";
  for (const char* c : {"", "-wal", "-shm", "-journal"}) ::unlink((temp.string() + c).c_str());
  sqlite3* fresh = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &fresh,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(fresh, 1);
    rc = sqlite3_exec(fresh,
                      "PRAGMA journal_mode=WAL;"
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                      "value);",
                      nullptr, nullptr, nullptr);
  }
  Attempt a;
  if (rc != SQLITE_OK) a = from_rc(rc, fresh);
  if (a.outcome == Attempt::Outcome::Damaged) a.outcome = Attempt::Outcome::Failed;  // it is brand new
  // Closing folds the WAL into the file and syncs it.
  if (sqlite3_close(fresh) != SQLITE_OK && a.outcome == Attempt::Outcome::Ok)
    a = {Attempt::Outcome::Failed, StoreError::Kind::Failed, "the new saved game could not be closed"};
  if (a.outcome == Attempt::Outcome::Ok) {
    if (const int err = rename_no_replace(temp, path); err != 0) a = failed_os(err, "could not create it");
  }
  if (a.outcome != Attempt::Outcome::Ok) {
    for (const char* c : {"", "-wal", "-shm", "-journal"}) ::unlink((temp.string() + c).c_str());
    return a;
  }
  if (const int err = sync_dir(dir); err != 0) return failed_os(err, "could not sync the data directory");
  return a;
}

// Checks before it changes anything: a damaged file must reach the moved-aside copy byte for byte, so no
// journal-mode switch, table creation or checkpoint touches it until it has passed.
Attempt Store::Impl::try_open() {
  if (auto why = not_a_save(path)) return damaged(*why);
  if (!exists_no_follow(path)) {
    if (Attempt a = create_fresh(); a.outcome != Attempt::Outcome::Ok) return a;
  }
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return from_rc(rc, db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, 2000);

  if (sqlite3_db_readonly(db, "main") == 1) {
    return {Attempt::Outcome::Failed, StoreError::Kind::Unwritable, "the file is read-only"};
  }

  // The full check, not the quick one: only it notices an index that no longer matches its rows, and a
  // save this size checks in well under a millisecond.
  std::string check;
  if (Attempt a = query_text(db, "PRAGMA integrity_check", &check); a.outcome != Attempt::Outcome::Ok)
    return a;
  if (check != "ok") return damaged(fmt::format("integrity check failed: {}", check));

  std::string kind;
  if (Attempt a = query_text(db, "SELECT type FROM sqlite_master WHERE name = 'kv'", &kind);
      a.outcome != Attempt::Outcome::Ok) {
    return a;
  }
  if (!kind.empty() && kind != "table") return damaged(fmt::format("\"kv\" is a {}, not a table", kind));
  if (kind.empty()) {
    // A database without our table is some other program's file (ours are created with it), not a save
    // to write our keys into.
    std::string other;
    if (Attempt a = query_text(db, "SELECT name FROM sqlite_master LIMIT 1", &other);
        a.outcome != Attempt::Outcome::Ok) {
      return a;
    }
    if (!other.empty()) return damaged(fmt::format("it holds another program's tables (\"{}\")", other));
  } else {
    // An old or foreign layout shows up here: the reads and the upsert must both compile against it (the
    // upsert needs `key` to be unique, or writes would pile up duplicates).
    for (const char* sql : {"SELECT key, type, value FROM kv", kUpsertSql}) {
      Statement probe;
      rc = probe.prepare(db, sql);
      if (rc != SQLITE_OK) return damaged(fmt::format("unusable table layout: {}", sqlite3_errmsg(db)));
    }
  }

  std::string mode;
  if (Attempt a = query_text(db, "PRAGMA journal_mode=WAL", &mode); a.outcome != Attempt::Outcome::Ok)
    return a;
  if (mode != "wal")
    return {Attempt::Outcome::Failed, StoreError::Kind::Failed, "WAL journal mode unavailable"};
  rc = sqlite3_exec(
      db,
      "PRAGMA synchronous=NORMAL;"
      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);",
      nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return from_rc(rc, db);

  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&upsert, kUpsertSql}, {&begin, "BEGIN IMMEDIATE"}, {&commit_st, "COMMIT"}, {&rollback, "ROLLBACK"}};
  for (const auto& [st, sql] : statements) {
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    if (rc != SQLITE_OK) return from_rc(rc, db);
  }
  if (Attempt a = load_cache(); a.outcome != Attempt::Outcome::Ok) return a;
  // Healthy: let a clean close fold the WAL back into the file.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {};
}

Attempt Store::Impl::load_cache() {
  Statement s;
  int rc = s.prepare(db, "SELECT key, type, value FROM kv");
  if (rc != SQLITE_OK) return from_rc(rc, db);
  while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    std::string key = column_text(s.st, 0);
    const sqlite3_int64 type = sqlite3_column_int64(s.st, 1);
    const int held = sqlite3_column_type(s.st, 2);
    std::optional<Value> value;
    if (type == static_cast<int>(StoreType::Int) && held == SQLITE_INTEGER) {
      const sqlite3_int64 i = sqlite3_column_int64(s.st, 2);
      if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
        value = static_cast<std::int32_t>(i);
    } else if (type == static_cast<int>(StoreType::Float) && held == SQLITE_FLOAT) {
      value = static_cast<float>(sqlite3_column_double(s.st, 2));
    } else if (type == static_cast<int>(StoreType::Float) && held == SQLITE_BLOB &&
               sqlite3_column_bytes(s.st, 2) == sizeof(float)) {
      float f;
      std::memcpy(&f, sqlite3_column_blob(s.st, 2), sizeof f);
      value = f;
    } else if (type == static_cast<int>(StoreType::String) && held == SQLITE_TEXT) {
      value = column_text(s.st, 2);
    }
    // A row we did not write (hand-edited, or from a later version): skip it loudly rather than guess.
    if (!value || sqlite3_column_type(s.st, 0) != SQLITE_TEXT) {
      log.error(fmt::format("Saved game key \"{}\" in {} holds a value of an unknown form and is ignored.",
                            key, path.string()));
      continue;
    }
    cache.insert_or_assign(std::move(key), std::move(*value));
  }
  if (rc != SQLITE_DONE) return from_rc(rc, db);
  return {};
}

// Moves whatever of the save is still in the data directory into `moving`, then gives it its final name.
// Each step is one rename, and a fresh save is only made once the move is complete, so a kill at any point
// leaves every file either in the data directory or in `moving`, and the next open finishes the job.
std::optional<StoreError> Store::Impl::move_into(const fs::path& moving) {
  for (const char* c : {"", "-wal", "-shm", "-journal"}) {
    const fs::path from = path.string() + c;
    if (!exists_no_follow(from)) continue;
    const fs::path to = moving / (std::string(kFileName) + c);
    if (const int err = rename_no_replace(from, to); err != 0) {
      return StoreError{StoreError::Kind::Failed,
                        fmt::format("The saved game file {} is damaged and could not be moved to {}: {}. It "
                                    "has been left as it is.",
                                    from.string(), moving.string(), os_reason(err))};
    }
  }
  if (const int err = sync_dir(moving); err != 0) {
    return StoreError{StoreError::Kind::Failed,
                      fmt::format("Could not sync {}: {}.", moving.string(), os_reason(err))};
  }
  std::string final_name = moving.string();
  final_name.resize(final_name.size() - std::strlen(kMovingSuffix));
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = n == 1 ? fs::path(final_name) : fs::path(fmt::format("{}-{}", final_name, n));
    const int err = rename_no_replace(moving, target);
    if (err == EEXIST || err == ENOTEMPTY) continue;
    if (err != 0) {
      return StoreError{StoreError::Kind::Failed,
                        fmt::format("The damaged saved game in {} could not be renamed: {}.", moving.string(),
                                    os_reason(err))};
    }
    if (const int e2 = sync_dir(dir); e2 != 0) {
      return StoreError{StoreError::Kind::Failed,
                        fmt::format("Could not sync {}: {}.", dir.string(), os_reason(e2))};
    }
    kept_aside = target;
    log.error(
        fmt::format("Saved game file {} was damaged and has been moved to {}; starting with a fresh "
                    "saved game.",
                    path.string(), target.string()));
    return std::nullopt;
  }
  return StoreError{
      StoreError::Kind::Failed,
      fmt::format("No free name was left to keep the damaged saved game in {}.", moving.string())};
}

std::optional<StoreError> Store::Impl::move_aside(const std::string& reason) {
  close_db();
  cache.clear();
  log.error(fmt::format("Saved game file {} is damaged: {}.", path.string(), reason));
  const std::string base = path.string() + kAsideSuffix + utc_stamp();
  for (int n = 1; n < 1000; ++n) {
    const std::string target = n == 1 ? base : fmt::format("{}-{}", base, n);
    if (exists_no_follow(target)) continue;
    const fs::path moving = target + kMovingSuffix;
    if (::mkdir(moving.c_str(), 0755) != 0) {
      const int err = errno;
      if (err == EEXIST) continue;
      return StoreError{err == ENOSPC ? StoreError::Kind::DiskFull : StoreError::Kind::Failed,
                        fmt::format("The saved game file {} is damaged and could not be moved aside: {}. It "
                                    "has been left as it is.",
                                    path.string(), err == ENOSPC ? "the disk is full" : os_reason(err))};
    }
    if (const int err = sync_dir(dir); err != 0) {
      return StoreError{StoreError::Kind::Failed,
                        fmt::format("Could not sync {}: {}.", dir.string(), os_reason(err))};
    }
    return move_into(moving);
  }
  return StoreError{
      StoreError::Kind::Failed,
      fmt::format("The saved game file {} is damaged and no free name was left to move it aside to.",
                  path.string())};
}

std::optional<StoreError> Store::Impl::finish_interrupted_moves() {
  std::error_code ec;
  const std::string prefix = std::string(kFileName) + kAsideSuffix;
  std::vector<fs::path> moving;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(kMovingSuffix) && e.is_directory(ec))
      moving.push_back(e.path());
  }
  std::sort(moving.begin(), moving.end());
  for (const fs::path& m : moving) {
    log.error(fmt::format("Finishing an interrupted move of the damaged saved game into {}.", m.string()));
    if (auto e = move_into(m)) return e;
  }
  return std::nullopt;
}

void Store::Impl::set(std::string_view key, Value value) {
  if (auto it = cache.find(key); it != cache.end()) {
    it->second = std::move(value);
  } else {
    cache.emplace(std::string(key), std::move(value));
  }
  if (!pending_set.contains(key)) {
    pending_set.emplace(key);
    pending.emplace_back(key);
  }
  if (depth == 0) commit();
}

int Store::Impl::write_row(const std::string& key, const Value& value) {
  sqlite3_stmt* st = upsert;
  int rc = sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(st, 2, static_cast<int>(type_of_value(value)));
  if (rc == SQLITE_OK) {
    switch (value.index()) {
      case 0:
        rc = sqlite3_bind_int(st, 3, std::get<0>(value));
        break;
      case 1: {
        const float& f = std::get<1>(value);
        // SQLite turns a NaN REAL into NULL; its bits go in as a blob so it reads back as the same NaN.
        if (std::isnan(f)) {
          rc = sqlite3_bind_blob(st, 3, &f, sizeof f, SQLITE_STATIC);
        } else {
          rc = sqlite3_bind_double(st, 3, static_cast<double>(f));
        }
        break;
      }
      default: {
        const std::string& s = std::get<2>(value);
        rc = sqlite3_bind_text64(st, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// One commit for everything pending. A single key goes in on its own (SQLite wraps it), several inside
// BEGIN/COMMIT. On failure nothing of it is in the file, the cache keeps the new values and the keys stay
// pending for the next try.
bool Store::Impl::commit() {
  if (pending.empty()) return true;
  if (!db) return false;
  const bool several = pending.size() > 1;
  int rc = several ? sqlite3_step(begin) : SQLITE_DONE;
  if (several) sqlite3_reset(begin);
  rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  for (std::size_t i = 0; rc == SQLITE_OK && i < pending.size(); ++i) {
    rc = write_row(pending[i], cache.at(pending[i]));
    if (rc == SQLITE_OK && several) point();
  }
  if (rc == SQLITE_OK && several) {
    rc = sqlite3_step(commit_st);
    sqlite3_reset(commit_st);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  if (rc != SQLITE_OK) {
    const std::string reason = reason_of(rc, db);
    if (!sqlite3_get_autocommit(db)) {
      sqlite3_step(rollback);
      sqlite3_reset(rollback);
    }
    std::string names;
    for (std::size_t i = 0; i < pending.size() && i < 8; ++i)
      names += fmt::format("{}\"{}\"", i ? ", " : "", pending[i]);
    if (pending.size() > 8) names += fmt::format(" and {} more", pending.size() - 8);
    // Said once per spell of trouble, not at every retry of the same full disk.
    if (reason != problem) {
      log.error(fmt::format("Could not save {} to {}: {}. The change is kept and saved with the next write.",
                            names, path.string(), reason));
    }
    problem = reason;
    return false;
  }
  point();
  if (!problem.empty()) {
    log.info(fmt::format("The saved game {} is saved again ({} keys that had waited).", path.string(),
                         pending.size()));
    problem.clear();
  }
  std::vector<std::string> done;
  done.swap(pending);
  pending_set.clear();
  if (listener) {
    // A copy, so a listener that replaces itself does not pull the function out from under its own call.
    const WriteListener call = listener;
    for (const std::string& key : done) {
      const auto it = cache.find(key);
      if (it == cache.end()) continue;
      const std::string text = text_of(it->second);
      const StoreType type = type_of_value(it->second);
      try {
        call(key, type, text);
      } catch (const std::exception& e) {
        log.error(fmt::format("The write listener failed after \"{}\" was saved: {}.", key, e.what()));
      } catch (...) {
        log.error(fmt::format("The write listener failed after \"{}\" was saved.", key));
      }
    }
  }
  return true;
}

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::open(const fs::path& dir, Log& log, StoreError* error) {
  auto fail = [&](StoreError e) -> std::unique_ptr<Store> {
    log.error(e.message);
    if (error) *error = std::move(e);
    return nullptr;
  };
  try {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::error_code ignored;
    if (!fs::is_directory(dir, ignored)) {
      if (exists_no_follow(dir)) {
        return fail(
            {StoreError::Kind::Unwritable,
             fmt::format("The data directory {} cannot be used: a file that is not a directory is in the "
                         "way.",
                         dir.string())});
      }
      if (ec == std::errc::no_space_on_device) {
        return fail(
            {StoreError::Kind::DiskFull,
             fmt::format("The data directory {} could not be created: the disk is full.", dir.string())});
      }
      return fail(
          {StoreError::Kind::Unwritable, fmt::format("The data directory {} could not be created: {}.",
                                                     dir.string(), ec ? ec.message() : "unknown reason")});
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
      const int err = errno;
      return fail({StoreError::Kind::Unwritable,
                   fmt::format("The data directory {} is not writable: {}.", dir.string(), os_reason(err))});
    }

    auto impl = std::make_unique<Impl>(log, dir);
    if (auto e = impl->lock()) return fail(std::move(*e));
    if (auto e = impl->finish_interrupted_moves()) return fail(std::move(*e));

    Attempt a = impl->try_open();
    if (a.outcome == Attempt::Outcome::Damaged) {
      if (auto e = impl->move_aside(a.reason)) return fail(std::move(*e));
      a = impl->try_open();
      // A file we have only just created cannot be damaged; if it claims to be, do not loop on it.
      if (a.outcome == Attempt::Outcome::Damaged) a.outcome = Attempt::Outcome::Failed;
    }
    if (a.outcome != Attempt::Outcome::Ok) {
      impl->close_db();
      if (a.kind == StoreError::Kind::Unwritable) {
        return fail({a.kind, fmt::format("The saved game file {} cannot be written: {}.", impl->path.string(),
                                         a.reason)});
      }
      return fail({a.kind, fmt::format("The saved game file {} could not be opened: {}.", impl->path.string(),
                                       a.reason)});
    }
    log.info(fmt::format("Saved game {} opened ({} keys).", impl->path.string(), impl->cache.size()));
    return std::unique_ptr<Store>(new Store(std::move(impl)));
  } catch (const std::exception& e) {
    return fail({StoreError::Kind::Failed,
                 fmt::format("The saved game in {} could not be opened: {}.", dir.string(), e.what())});
  } catch (...) {
    return fail(
        {StoreError::Kind::Failed, fmt::format("The saved game in {} could not be opened.", dir.string())});
  }
}

namespace {
template <class F>
void guarded(Log& log, std::string_view key, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log.error(fmt::format("Saving \"{}\" failed: {}.", key, e.what()));
  } catch (...) {
    log.error("Saving a value failed.");
  }
}
}  // namespace

void Store::set_int(std::string_view key, std::int32_t value) {
  guarded(impl_->log, key, [&] { impl_->set(key, value); });
}

void Store::set_float(std::string_view key, float value) {
  guarded(impl_->log, key, [&] { impl_->set(key, value); });
}

void Store::set_string(std::string_view key, std::string_view value) {
  guarded(impl_->log, key, [&] { impl_->set(key, std::string(value)); });
}

Store::Batch::Batch(Store& store) : store_(store) { ++store_.impl_->depth; }

Store::Batch::~Batch() {
  if (--store_.impl_->depth == 0) guarded(store_.impl_->log, "a batch", [&] { store_.impl_->commit(); });
}

bool Store::in_batch() const { return impl_->depth > 0; }

bool Store::flush() {
  if (impl_->depth > 0) return impl_->pending.empty();
  bool ok = false;
  guarded(impl_->log, "a flush", [&] { ok = impl_->commit(); });
  return ok;
}

std::size_t Store::unsaved() const { return impl_->problem.empty() ? 0 : impl_->pending.size(); }

const std::string& Store::save_problem() const { return impl_->problem; }

const fs::path& Store::kept_aside() const { return impl_->kept_aside; }

std::int32_t Store::get_int(std::string_view key, std::int32_t absent) const {
  const auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return absent;
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : absent;
}

float Store::get_float(std::string_view key, float absent) const {
  const auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return absent;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : absent;
}

std::string Store::get_string(std::string_view key, std::string_view absent) const {
  try {
    const auto it = impl_->cache.find(key);
    const std::string* v = it == impl_->cache.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : std::string(absent);
  } catch (...) {
    return {};  // Out of memory while copying: an empty string costs nothing to make.
  }
}

std::optional<StoreType> Store::type_of(std::string_view key) const {
  const auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return std::nullopt;
  return type_of_value(it->second);
}

void Store::set_write_listener(WriteListener listener) { impl_->listener = std::move(listener); }

void Store::set_commit_hook(CommitHook hook) { impl_->hook = std::move(hook); }

const fs::path& Store::file() const { return impl_->path; }

}  // namespace ks
