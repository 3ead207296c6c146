// The saved game sits in SQLite so that a write which returned survives a killed process and a torn or
// foreign file is noticed instead of half-read. WAL with synchronous=NORMAL commits without an fsync per
// write: the committed frames are in the kernel the moment the setter returns, which is what a crash of
// the game needs, and it is cheap enough to save on every change. Reads come from a cache filled at open
// so a frame never waits on the disk. A bad file is only ever moved aside, never deleted or written over:
// the player's progress is not ours to drop.
#include "engine/store/store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/core/log.h"

namespace ks {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "kickstand.lock";
constexpr const char* kUpsertSql =
    "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
// SQLite keeps its own companions next to the file; a moved-aside file takes them along so it stays whole.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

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

Attempt from_rc(int rc, sqlite3* db) {
  Attempt a;
  a.outcome = is_damage(rc) ? Attempt::Outcome::Damaged : Attempt::Outcome::Failed;
  if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM) a.kind = StoreError::Kind::Unwritable;
  a.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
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

}  // namespace

struct Store::Impl {
  Impl(Log& l, fs::path d) : log(l), dir(std::move(d)), path(dir / kFileName) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    close_db();
    if (lock_fd >= 0) ::close(lock_fd);
  }

  void close_db() {
    sqlite3_finalize(upsert);
    upsert = nullptr;
    sqlite3_close_v2(db);
    db = nullptr;
  }

  std::optional<StoreError> lock();
  Attempt try_open();
  Attempt load_cache();
  std::optional<StoreError> move_aside(const std::string& reason);
  void write(std::string_view key, Value value);

  Log& log;
  fs::path dir;
  fs::path path;
  int lock_fd = -1;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> cache;
  WriteListener listener;
};

std::optional<StoreError> Store::Impl::lock() {
  const fs::path lock_path = dir / kLockName;
  lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd < 0) {
    const int err = errno;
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

// Checks before it changes anything: a damaged file must reach the moved-aside copy byte for byte, so no
// journal-mode switch, table creation or checkpoint touches it until it has passed.
Attempt Store::Impl::try_open() {
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return from_rc(rc, db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, 2000);

  if (sqlite3_db_readonly(db, "main") == 1) {
    return {Attempt::Outcome::Failed, StoreError::Kind::Unwritable, "the file is read-only"};
  }

  std::string check;
  if (Attempt a = query_text(db, "PRAGMA quick_check", &check); a.outcome != Attempt::Outcome::Ok) return a;
  if (check != "ok") return damaged(fmt::format("integrity check failed: {}", check));

  std::string kind;
  if (Attempt a = query_text(db, "SELECT type FROM sqlite_master WHERE name = 'kv'", &kind);
      a.outcome != Attempt::Outcome::Ok) {
    return a;
  }
  if (!kind.empty() && kind != "table") return damaged(fmt::format("\"kv\" is a {}, not a table", kind));
  if (kind == "table") {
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

  rc = sqlite3_prepare_v3(db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
  if (rc != SQLITE_OK) return from_rc(rc, db);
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

std::optional<StoreError> Store::Impl::move_aside(const std::string& reason) {
  close_db();
  log.error(fmt::format("Saved game file {} is damaged: {}.", path.string(), reason));
  const std::string base = path.string() + ".damaged-" + utc_stamp();
  for (int n = 1; n < 1000; ++n) {
    const std::string target = n == 1 ? base : fmt::format("{}-{}", base, n);
    bool taken = exists_no_follow(target);
    for (const char* c : kCompanions) taken = taken || exists_no_follow(target + c);
    if (taken) continue;
    int err = rename_no_replace(path, target);
    if (err == EEXIST) continue;
    if (err != 0) {
      return StoreError{StoreError::Kind::Failed,
                        fmt::format("The saved game file {} is damaged and could not be moved aside: {}. "
                                    "It has been left as it is.",
                                    path.string(), os_reason(err))};
    }
    for (const char* c : kCompanions) {
      const fs::path from = path.string() + c;
      if (!exists_no_follow(from)) continue;
      err = rename_no_replace(from, target + c);
      if (err != 0) {
        // A stale WAL next to a fresh file would be replayed into it; better to start no store at all.
        return StoreError{
            StoreError::Kind::Failed,
            fmt::format("The saved game file {} was damaged and has been moved to {}, but {} could "
                        "not be moved with it: {}.",
                        path.string(), target, from.string(), os_reason(err))};
      }
    }
    log.error(
        fmt::format("Saved game file {} was damaged and has been moved to {}; starting with a fresh saved "
                    "game.",
                    path.string(), target));
    return std::nullopt;
  }
  return StoreError{
      StoreError::Kind::Failed,
      fmt::format("The saved game file {} is damaged and no free name was left to move it aside to.",
                  path.string())};
}

void Store::Impl::write(std::string_view key, Value value) {
  sqlite3_stmt* st = upsert;
  int rc = sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(st, 2, static_cast<int>(type_of_value(value)));
  if (rc == SQLITE_OK) {
    switch (value.index()) {
      case 0:
        rc = sqlite3_bind_int(st, 3, std::get<0>(value));
        break;
      case 1: {
        const float f = std::get<1>(value);
        // SQLite turns a NaN REAL into NULL; its bits go in as a blob so it reads back as the same NaN.
        if (std::isnan(f)) {
          rc = sqlite3_bind_blob(st, 3, &std::get<1>(value), sizeof f, SQLITE_STATIC);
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
  std::string failure;
  if (rc != SQLITE_DONE) failure = sqlite3_errmsg(db);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) {
    log.error(fmt::format("Could not save \"{}\" to {}: {}. The previous value is kept.", key, path.string(),
                          failure));
    return;
  }

  std::string text = listener ? text_of(value) : std::string();
  const StoreType type = type_of_value(value);
  if (auto it = cache.find(key); it != cache.end()) {
    it->second = std::move(value);
  } else {
    cache.emplace(std::string(key), std::move(value));
  }
  if (listener) {
    // A copy, so a listener that replaces itself does not pull the function out from under its own call.
    const WriteListener call = listener;
    try {
      call(key, type, text);
    } catch (const std::exception& e) {
      log.error(fmt::format("The write listener failed after \"{}\" was saved: {}.", key, e.what()));
    } catch (...) {
      log.error(fmt::format("The write listener failed after \"{}\" was saved.", key));
    }
  }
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

    Attempt a = impl->try_open();
    if (a.outcome == Attempt::Outcome::Damaged) {
      if (auto e = impl->move_aside(a.reason)) return fail(std::move(*e));
      impl->cache.clear();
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

void Store::set_int(std::string_view key, std::int32_t value) {
  try {
    impl_->write(key, value);
  } catch (const std::exception& e) {
    impl_->log.error(fmt::format("Saving \"{}\" failed: {}.", key, e.what()));
  } catch (...) {
    impl_->log.error("Saving a value failed.");
  }
}

void Store::set_float(std::string_view key, float value) {
  try {
    impl_->write(key, value);
  } catch (const std::exception& e) {
    impl_->log.error(fmt::format("Saving \"{}\" failed: {}.", key, e.what()));
  } catch (...) {
    impl_->log.error("Saving a value failed.");
  }
}

void Store::set_string(std::string_view key, std::string_view value) {
  try {
    impl_->write(key, std::string(value));
  } catch (const std::exception& e) {
    impl_->log.error(fmt::format("Saving \"{}\" failed: {}.", key, e.what()));
  } catch (...) {
    impl_->log.error("Saving a value failed.");
  }
}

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

const fs::path& Store::file() const { return impl_->path; }

}  // namespace ks
