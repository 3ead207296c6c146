#pragma once
// The persistent key-value store: the saved game. One SQLite database per data directory.
//
// Contract:
// - Keys are exact, case-sensitive texts; each holds one typed value (32-bit int, 32-bit float or string).
// - Reading a key that is absent, or that holds another type, gives the absent value (the `absent`
//   argument, 0 / 0.0f / "" by default). Nothing ever deletes a key.
// - A setter returns only after its write is committed (WAL, synchronous=NORMAL): a killed process never
//   loses a write that had returned.
// - A change that writes several keys (a claim, a purchase, a won level) goes in one commit: wrap it in a
//   `Store::Batch` or `store.batch(...)`. A kill then leaves all of it or none of it.
// - Reads always see the latest set value, also inside a batch and also while the disk refuses writes.
// - A write the disk refuses (full, read-only, I/O error) is kept in memory and retried with the next
//   commit (or flush()); `unsaved()` says how many keys wait, so the game can tell the player.
// - Only the main thread uses a Store.
//
// Writing several keys as one change:
//
//   {
//     ks::Store::Batch batch(store);             // nothing reaches the disk yet
//     ks::set(store, keys::Currency, coins - price);
//     ks::set(store, keys::CarBought(bike), 1);
//   }                                            // one commit here, when the outermost batch ends
//
//   store.batch([&] { ... the same writes ... });  // the same, as a call
//
// Batches nest: an inner one (say a purchase helper called from a claim) joins the outer one, and only the
// outermost end commits. The write listener (and so the trace's `store` events) hears each key once, after
// the commit that holds it has succeeded, with the value that was committed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ks {

class Log;

enum class StoreType : std::uint8_t { Int = 1, Float = 2, String = 3 };

/// Why a store could not be opened. The message is a full sentence for the player or tester.
struct StoreError {
  enum class Kind { Unwritable, Locked, Failed, DiskFull } kind;
  std::string message;
};

class Store {
 public:
  /// Opens (or creates) the store in `dir` (created if missing). A damaged or unreadable database file (one
  /// that fails SQLite's full integrity check, is too short to be a database, holds another program's
  /// tables, or is not a plain file at all) is moved aside, with its -wal and -shm companions, into a new
  /// directory "<file>.damaged-<UTC time>"; a clear line is logged, `kept_aside()` names the directory and
  /// a fresh store takes its place. A move a kill interrupted is finished at the next open. A second
  /// process holding the same directory is refused (Kind::Locked). On failure returns null and fills
  /// `error`.
  static std::unique_ptr<Store> open(const std::filesystem::path& dir, Log& log, StoreError* error);
  /// Makes a last attempt at saving what is still unsaved.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void set_int(std::string_view key, std::int32_t value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);

  [[nodiscard]] std::int32_t get_int(std::string_view key, std::int32_t absent = 0) const;
  [[nodiscard]] float get_float(std::string_view key, float absent = 0.0f) const;
  [[nodiscard]] std::string get_string(std::string_view key, std::string_view absent = {}) const;

  /// The type a key holds, or nothing when it is absent.
  [[nodiscard]] std::optional<StoreType> type_of(std::string_view key) const;

  /// Scoped transaction: every write while at least one Batch of this store is alive waits for the
  /// outermost one's end, which commits them all at once. Nested batches are fine; a Batch must not
  /// outlive its store. Not copyable or movable, so it cannot escape its scope.
  class Batch {
   public:
    explicit Batch(Store& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };

  /// Runs `fn` inside a Batch: all of its writes are one commit. Returns what `fn` returns.
  template <class F>
  decltype(auto) batch(F&& fn) {
    Batch b(*this);
    return std::forward<F>(fn)();
  }

  /// True while a Batch is open.
  [[nodiscard]] bool in_batch() const;

  /// Commits what waits now (outside a batch). True when nothing is left unsaved.
  bool flush();

  /// After a refused commit: how many keys hold a value the file does not have yet, and the reason in plain
  /// words ("the disk is full", ...). 0 and empty once a commit has worked again.
  [[nodiscard]] std::size_t unsaved() const;
  [[nodiscard]] const std::string& save_problem() const;

  /// The directory a damaged save was moved into when this store was opened, or empty.
  [[nodiscard]] const std::filesystem::path& kept_aside() const;

  /// Called after every successful commit, once per key it held, with the key, its type and the value
  /// as text.
  using WriteListener = std::function<void(std::string_view key, StoreType type, std::string_view value)>;
  void set_write_listener(WriteListener listener);

  /// For crash tests only: called at each point of a commit where a kill must leave a whole save (after
  /// each row of a multi-key commit is written, and after every commit), with the point's ordinal since
  /// open, counted from 1.
  using CommitHook = std::function<void(int point)>;
  void set_commit_hook(CommitHook hook);

  [[nodiscard]] const std::filesystem::path& file() const;

  /// The database file name inside the data directory.
  static constexpr const char* kFileName = "save.db";

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ks
