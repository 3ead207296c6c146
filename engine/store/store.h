#pragma once
// The persistent key-value store: the saved game. One SQLite database per data directory.
//
// Contract:
// - Keys are exact, case-sensitive texts; each holds one typed value (32-bit int, 32-bit float or string).
// - Reading a key that is absent, or that holds another type, gives the absent value (the `absent`
//   argument, 0 / 0.0f / "" by default). Nothing ever deletes a key.
// - A setter returns only after its write is committed (WAL, synchronous=NORMAL): a killed process never
//   loses a write that had returned.
// - Only the main thread uses a Store.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ks {

class Log;

enum class StoreType : std::uint8_t { Int = 1, Float = 2, String = 3 };

/// Why a store could not be opened. The message is a full sentence for the player or tester.
struct StoreError {
  enum class Kind { Unwritable, Locked, Failed } kind;
  std::string message;
};

class Store {
 public:
  /// Opens (or creates) the store in `dir` (created if missing). A damaged or unreadable database file is
  /// moved aside (to "<file>.damaged-<UTC time>") with a clear log line and a fresh store takes its place.
  /// A second process holding the same directory is refused (Kind::Locked). On failure returns null and
  /// fills `error`.
  static std::unique_ptr<Store> open(const std::filesystem::path& dir, Log& log, StoreError* error);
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

  /// Called after every committed write with the key, its type and the value as text.
  using WriteListener = std::function<void(std::string_view key, StoreType type, std::string_view value)>;
  void set_write_listener(WriteListener listener);

  [[nodiscard]] const std::filesystem::path& file() const;

  /// The database file name inside the data directory.
  static constexpr const char* kFileName = "save.db";

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ks
