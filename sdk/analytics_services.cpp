/*
 * Turns the game's analytics calls into outbox events and answers the first service's questions
 * later. Events go straight through to the shared outbox within the call. Dependency checks and
 * instance id requests are instead queued and answered by FirstAnalytics::run() at a later poll,
 * so a caller is never called back from inside its own request. The progression service has
 * nothing to wait for and therefore no poll stage.
 */
#include "sdk/analytics_services.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "sdk/analytics_outbox.h"

namespace ks::sdk {

std::string_view to_string(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired:
      return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "UnavailableOther";
}

std::string_view to_string(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Undefined:
      return "Undefined";
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  return "Undefined";
}

FirstAnalytics::FirstAnalytics(Engine& engine) : engine_(engine) {
  AnalyticsOutbox::of(engine);  // polled before this service, so a frame's events are written that frame
  engine_.add_poll_stage(this);
}

FirstAnalytics::~FirstAnalytics() { engine_.remove_poll_stage(this); }

FirstAnalytics& FirstAnalytics::of(Engine& engine) {
  if (FirstAnalytics* f = engine.service<FirstAnalytics>()) return *f;
  return engine.add_service(std::make_unique<FirstAnalytics>(engine));
}

void FirstAnalytics::check_and_fix_dependencies(std::function<void(DependencyStatus)> done) {
  checks_.push_back(std::move(done));
}

void FirstAnalytics::log_event(std::string_view name, const Parameters& params) {
  // Dropped before the session is touched, so events logged while collection is off neither start
  // a session nor keep one alive.
  if (!collecting_) return;
  const double now = engine_.time().real_time();
  const auto timeout = session_timeout_.value_or(std::chrono::minutes(30));
  // A negative last_event_ means no event yet, so the first one opens session 1. With the default
  // 1800 s, events at 10, 1000 and 2900 s get sessions 1, 1 and 2, as only the last gap (1900 s)
  // is too long. The gap is measured from the previous event, not from the session's start.
  if (last_event_ < 0.0 || now - last_event_ > static_cast<double>(timeout.count())) ++session_;
  last_event_ = now;
  // Each value keeps its own JSON type, integer, double or string. When a name occurs twice, the
  // later value wins.
  nlohmann::json p = nlohmann::json::object();
  // Not a structured binding: clang 14 cannot capture one (the fuzz build).
  for (const auto& param : params)
    std::visit([&p, &param](const auto& v) { p[param.first] = v; }, param.second);
  nlohmann::json extra{{"session", session_}};
  if (!user_id_.empty()) extra["user"] = user_id_;
  AnalyticsOutbox::of(engine_).add("first", name, p, extra);
}

void FirstAnalytics::reset_analytics_data() {
  user_id_.clear();
  session_ = 0;
  // Back to "no event yet", so the next event opens session 1 again.
  last_event_ = -1.0;
  AnalyticsOutbox& outbox = AnalyticsOutbox::of(engine_);
  outbox.clear();
  std::error_code ec;
  // With the file gone, the next id request makes a new id.
  std::filesystem::remove(outbox.directory() / "instance_id", ec);
}

std::shared_ptr<Pending<std::string>> FirstAnalytics::get_analytics_instance_id() {
  auto p = std::make_shared<Pending<std::string>>();
  id_requests_.push_back(p);
  return p;
}

void FirstAnalytics::run(float /*dt*/) {
  if (!checks_.empty()) {
    // The list is taken out before any callback runs. A callback that asks for another check then
    // adds to the empty member, to be answered at the next poll, and does not change the vector
    // being looped over.
    auto checks = std::move(checks_);
    checks_.clear();
    // A forced status wins; otherwise the answer depends on whether the outbox directory can be
    // written.
    const DependencyStatus status =
        forced_.value_or(AnalyticsOutbox::of(engine_).writable() ? DependencyStatus::Available
                                                                 : DependencyStatus::UnavailablePermission);
    for (auto& c : checks) c(status);
  }
  if (!id_requests_.empty()) {
    auto requests = std::move(id_requests_);
    id_requests_.clear();
    const auto file = AnalyticsOutbox::of(engine_).directory() / "instance_id";
    std::string id;
    std::string error;
    {
      std::ifstream in(file);
      std::getline(in, id);
    }
    // A stored id is four groups of eight hex digits, 32 characters. A missing file, an empty line
    // or any other length leads to a new id, which overwrites the file.
    if (id.size() != 32) {
      id = fmt::format("{:08x}{:08x}{:08x}{:08x}", engine_.random().range(0, 1 << 30),
                       engine_.random().range(0, 1 << 30), engine_.random().range(0, 1 << 30),
                       engine_.random().range(0, 1 << 30));
      std::ofstream out(file, std::ios::trunc);
      out << id << "\n";
      if (!out) error = "cannot store the app instance id in " + file.string();
    }
    // All requests waiting in this frame share one id or one error. On an error the value stays
    // empty, so nobody takes up an id that was not stored.
    for (auto& r : requests) {
      r->done = true;
      r->error = error;
      r->value = error.empty() ? id : std::string();
      // done is already set, so a then() called from a continuation runs at once and does not join
      // this list. Moving the list out also frees the callbacks afterwards, even one that holds
      // its own request.
      auto continuations = std::move(r->continuations);
      for (auto& c : continuations) c(*r);
    }
  }
}

ProgressionAnalytics& ProgressionAnalytics::of(Engine& engine) {
  if (ProgressionAnalytics* p = engine.service<ProgressionAnalytics>()) return *p;
  return engine.add_service(std::make_unique<ProgressionAnalytics>(engine));
}

// Only the first call has an effect: it makes sure the outbox exists before the first event.
void ProgressionAnalytics::initialize() {
  if (initialized_) return;
  initialized_ = true;
  AnalyticsOutbox::of(engine_);
}

void ProgressionAnalytics::add_progression_event(ProgressionStatus status, std::string_view p1,
                                                 std::string_view p2, std::string_view p3) {
  nlohmann::json params{{"status", to_string(status)}};
  // Counts only the names that are present, so the keys have no gaps: "world1", "" and "stage3"
  // become progression01 = "world1" and progression02 = "stage3".
  int n = 0;
  for (std::string_view name : {p1, p2, p3})
    if (!name.empty()) params[fmt::format("progression{:02}", ++n)] = name;
  AnalyticsOutbox::of(engine_).add("progression", "progression", params);
}

}  // namespace ks::sdk
