#pragma once
// How a record's own module hands it to the remote configuration loader: the loader overwrites records
// it does not know by type. A record's source registers it once, at start-up:
//   [[maybe_unused]] const bool kRemote = register_remote_record<GameTunner>(RemoteData::GameTunner,
//   "GameTunner", true);
// The record needs a static Instance() (null when none is live) and a json_schema().
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net/json_record.h"
#include "src/remote/remote_setup.h"

namespace remote_detail {

// The log gets the start of a long document, not all of it.
constexpr std::size_t kLogTextLimit = 4096;

std::string clipped(std::string text);

// The document's text for the log: compact, with every secret member of its record redacted.
template <class Record>
std::string loggable(std::string_view text) {
  nlohmann::json doc;
  std::string error;
  std::string out;
  if (ks::json::parse_object(text, doc, error)) {
    for (const auto& field : Record::json_schema()) {
      auto it = doc.find(field.name);
      if (field.secret && it != doc.end() && it->is_string())
        *it = ks::json::redacted(it->template get<std::string>());
    }
    out = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    out = std::string(text);
  }
  return clipped(std::move(out));
}

// Overwrites the live record from `text`, logging its old values first when asked, then what went wrong
// (one line) and the new values to the trace.
template <class Record>
void apply(ks::Engine& engine, std::string_view record_name, RemoteData kind, const std::string& text,
           bool log_old_values) {
  ks::Log& log = engine.log();
  Record* record = Record::Instance();
  if (!record) {
    log.error(fmt::format("RemoteSetup: no live {} to overwrite from the {} document", record_name,
                          remote_kind_name(kind)));
    return;
  }
  if (log_old_values)
    log.info(ks::json::to_json(*record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const ks::json::ApplyReport report = ks::json::overwrite(*record, text);
  if (!report.parsed) {
    log.error(fmt::format("RemoteSetup: the {} document was not applied: {}", remote_kind_name(kind),
                          report.error));
  } else if (!report.skipped.empty()) {
    log.error(fmt::format("RemoteSetup: the {} document was applied without {}", remote_kind_name(kind),
                          report.summary().substr(8)));  // after "skipped "
  }
  // Whatever the record now holds as a key never reaches a log line in the clear.
  for (std::string& secret : ks::json::secrets_of(*record)) log.redact(std::move(secret));
  if (engine.trace().enabled())
    engine.trace().emit("config", {{"record", std::string(record_name)},
                                   {"document", remote_kind_name(kind)},
                                   {"values", nlohmann::json(ks::json::to_json(*record))}});
}

}  // namespace remote_detail

/// Registers `Record` as what documents of `kind` overwrite, under `record_name` in the log and the trace;
/// `log_old_values` logs the record's values before each overwrite. Returns true (for a static's
/// initialiser). A later registration of the same kind replaces the earlier one.
template <class Record>
bool register_remote_record(RemoteData kind, std::string_view record_name, bool log_old_values) {
  RemoteSetup::register_record(
      kind, RemoteSetup::Record{
                .loggable = &remote_detail::loggable<Record>,
                .apply = [record_name, kind, log_old_values](ks::Engine& engine, const std::string& text) {
                  remote_detail::apply<Record>(engine, record_name, kind, text, log_old_values);
                }});
  return true;
}
