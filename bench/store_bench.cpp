// The game saves on every change (a lap time, a menu toggle), so a durable write has to be cheap enough
// never to be batched or put off, and a read has to cost nothing at all. This sets our store against the
// two designs it replaced on paper: SQLite used the obvious way (a transaction per write, full sync,
// rollback journal, SQL re-parsed every time) and a JSON file rewritten whole and renamed into place.
// The summary at the end gives the ratios from the one run. Files go to a temp dir under /tmp, or under
// $KS_BENCH_DIR when set (to measure a particular disk).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/core/log.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 60;  // About what a saved game holds.

const std::vector<std::string>& keys() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kKeys; ++i) out.push_back(fmt::format("progress.track_{:02}.best_time_ms", i));
    return out;
  }();
  return k;
}

// Where the files go: $KS_BENCH_DIR when set, else /tmp.
const char* disk() {
  const char* base = std::getenv("KS_BENCH_DIR");
  return base ? base : "/tmp";
}

// --- Our store -------------------------------------------------------------------------------------------

struct OpenStore {
  bench::BenchDir dir{"store_bench", disk()};
  ks::Log log;
  std::unique_ptr<ks::Store> store;
  OpenStore() {
    log.set_stderr(false);
    store = ks::Store::open(dir.path / "data", log, nullptr);
    if (!store) return;
    for (int i = 0; i < kKeys; ++i) {
      if (i % 6 == 0)
        store->set_string(keys()[static_cast<std::size_t>(i)], "a rider's chosen name");
      else
        store->set_int(keys()[static_cast<std::size_t>(i)], i);
    }
  }
};

void store_write(benchmark::State& state) {
  OpenStore s;
  if (!s.store) return state.SkipWithError("the store did not open");
  std::int32_t i = 0;
  for (auto _ : state) {
    s.store->set_int(keys()[static_cast<std::size_t>(i % kKeys)], i);
    ++i;
  }
}

// A change of several keys in one commit, the way a claim (flag, unlock, coins) or a purchase goes.
void store_batch_write(benchmark::State& state) {
  OpenStore s;
  if (!s.store) return state.SkipWithError("the store did not open");
  std::int32_t i = 0;
  for (auto _ : state) {
    s.store->batch([&] {
      for (std::size_t k = 0; k < 3; ++k)
        s.store->set_int(keys()[(static_cast<std::size_t>(i) * 3 + k) % kKeys], i);
    });
    ++i;
  }
}

// A late-game save: every level's stars and failures, every bike's upgrades and paints, the settings.
constexpr int kFullSaveKeys = 400;

struct FullSave {
  bench::BenchDir dir{"store_bench", disk()};
  ks::Log log;
  bool ready = false;
  FullSave() {
    log.set_stderr(false);
    auto store = ks::Store::open(dir.path / "data", log, nullptr);
    if (!store) return;
    store->batch([&] {
      for (int i = 0; i < kFullSaveKeys; ++i) {
        if (i % 10 == 0)
          store->set_string(fmt::format("Setting{}", i), "a setting's stored text");
        else
          store->set_int(fmt::format("Perform{}", i), i);
      }
    });
    ready = store->unsaved() == 0;
  }
  [[nodiscard]] fs::path file() const { return dir.path / "data" / ks::Store::kFileName; }
};

// The check the store runs on every open, alone, on an open connection to a full save.
void store_integrity_check(benchmark::State& state) {
  FullSave save;
  if (!save.ready) return state.SkipWithError("the save was not written");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(save.file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return state.SkipWithError("sqlite did not open");
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    const bool ok = sqlite3_step(st) == SQLITE_ROW &&
                    std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    if (!ok) return state.SkipWithError("the check failed");
  }
  sqlite3_close(db);
}

// The whole open of that save: lock, checks, cache; what a start-up pays.
void store_open_full_save(benchmark::State& state) {
  FullSave save;
  if (!save.ready) return state.SkipWithError("the save was not written");
  for (auto _ : state) {
    auto store = ks::Store::open(save.dir.path / "data", save.log, nullptr);
    if (!store) return state.SkipWithError("the store did not open");
  }
}

void store_read(benchmark::State& state) {
  OpenStore s;
  if (!s.store) return state.SkipWithError("the store did not open");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.store->get_int(keys()[i % kKeys], -1));
    ++i;
  }
}

// --- SQLite, the obvious way -----------------------------------------------------------------------------

struct NaiveSqlite {
  bench::BenchDir dir{"store_bench", disk()};
  sqlite3* db = nullptr;
  NaiveSqlite() {
    if (sqlite3_open((dir.path / "naive.db").c_str(), &db) != SQLITE_OK) return;
    sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER, value);",
                 nullptr, nullptr, nullptr);
    for (int i = 0; i < kKeys; ++i) write(keys()[static_cast<std::size_t>(i)], i);
  }
  NaiveSqlite(const NaiveSqlite&) = delete;
  NaiveSqlite& operator=(const NaiveSqlite&) = delete;
  ~NaiveSqlite() { sqlite3_close(db); }
  bool write(const std::string& key, int value) const {
    const std::string sql = fmt::format(
        "BEGIN; INSERT OR REPLACE INTO kv(key, type, value) VALUES('{}', 1, {}); COMMIT;", key, value);
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
};

void naive_sqlite_write(benchmark::State& state) {
  NaiveSqlite s;
  if (!s.db) return state.SkipWithError("sqlite did not open");
  int i = 0;
  for (auto _ : state) {
    if (!s.write(keys()[static_cast<std::size_t>(i % kKeys)], i)) return state.SkipWithError("write failed");
    ++i;
  }
}

void naive_sqlite_read(benchmark::State& state) {
  NaiveSqlite s;
  if (!s.db) return state.SkipWithError("sqlite did not open");
  std::size_t i = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.db, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr);
    const std::string& key = keys()[i % kKeys];
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), nullptr);
    int v = -1;
    if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(v);
    ++i;
  }
}

// --- A JSON file rewritten whole -------------------------------------------------------------------------

struct JsonFile {
  bench::BenchDir dir{"store_bench", disk()};
  fs::path file;
  fs::path temp;
  nlohmann::json doc = nlohmann::json::object();
  bool ready = false;
  JsonFile() : file(dir.path / "save.json"), temp(dir.path / "save.json.tmp") {
    for (int i = 0; i < kKeys; ++i) {
      if (i % 6 == 0)
        doc[keys()[static_cast<std::size_t>(i)]] = "a rider's chosen name";
      else
        doc[keys()[static_cast<std::size_t>(i)]] = i;
    }
    ready = save();
  }
  // Write to a temp file, fsync it, rename it over the old one: the usual way to never leave half a file.
  [[nodiscard]] bool save() const {
    const std::string text = doc.dump();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(temp.c_str(), file.c_str()) == 0;
  }
};

void json_file_write(benchmark::State& state) {
  JsonFile j;
  if (!j.ready) return state.SkipWithError("the first save failed");
  int i = 0;
  for (auto _ : state) {
    j.doc[keys()[static_cast<std::size_t>(i % kKeys)]] = i;
    if (!j.save()) return state.SkipWithError("save failed");
    ++i;
  }
}

void json_read(benchmark::State& state) {
  JsonFile j;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto it = j.doc.find(keys()[i % kKeys]);
    benchmark::DoNotOptimize(it != j.doc.end() && it->is_number_integer() ? it->get<int>() : -1);
    ++i;
  }
}

BENCHMARK(store_write)->UseRealTime();
BENCHMARK(store_batch_write)->UseRealTime();
BENCHMARK(store_integrity_check)->UseRealTime();
BENCHMARK(store_open_full_save)->UseRealTime();
BENCHMARK(naive_sqlite_write)->UseRealTime();
BENCHMARK(json_file_write)->UseRealTime();
BENCHMARK(store_read);
BENCHMARK(naive_sqlite_read);
BENCHMARK(json_read);

// The summary: the ratios from the one run.
void print_summary(const bench::Reporter& reporter) {
  auto ratio = [&](const char* slow, const char* ours) {
    const auto a = reporter.family_ns(slow);
    const auto b = reporter.family_ns(ours);
    if (!a || !b || *b <= 0) return std::string("n/a");
    return fmt::format("{:.1f}x", *a / *b);
  };
  auto time = [&](const char* name) {
    const auto t = reporter.family_ns(name);
    return t ? fmt::format("{:.0f} ns", *t) : std::string("n/a");
  };
  std::printf("\nSaved-game store, one run (bigger ratio = ours faster):\n");
  std::printf("  durable write: store %s | naive SQLite %s (%s) | JSON rewrite %s (%s)\n",
              time("store_write").c_str(), time("naive_sqlite_write").c_str(),
              ratio("naive_sqlite_write", "store_write").c_str(), time("json_file_write").c_str(),
              ratio("json_file_write", "store_write").c_str());
  std::printf("  read:          store %s | naive SQLite %s (%s) | JSON in memory %s (%s)\n",
              time("store_read").c_str(), time("naive_sqlite_read").c_str(),
              ratio("naive_sqlite_read", "store_read").c_str(), time("json_read").c_str(),
              ratio("json_read", "store_read").c_str());
  std::printf("  3-key change in one commit: %s = %s a single-key write (goal: at most 2.0x)\n",
              time("store_batch_write").c_str(), ratio("store_batch_write", "store_write").c_str());
  auto ms = [&](const char* name) {
    const auto t = reporter.family_ns(name);
    return t ? fmt::format("{:.3f} ms", *t / 1e6) : std::string("n/a");
  };
  std::printf("  full integrity check at open, %d-key save: %s (goal: under 2 ms); whole open %s\n",
              kFullSaveKeys, ms("store_integrity_check").c_str(), ms("store_open_full_save").c_str());
}

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, print_summary); }
