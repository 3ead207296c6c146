#pragma once
// Our two analytics services, as their SDKs present themselves to the game.
//
// FirstAnalytics: events with named parameters under the service's own standard names, a dependency
// check that completes asynchronously, a collection switch, a user id, a session timeout and an app
// instance id. ProgressionAnalytics: progression events (a status and up to three progression names).
//
// Both hand every event to the outbox (one JSON object a line in the data directory, uploaded when an
// address is set) and to the trace. Completions are delivered on the main thread, from the engine's poll
// stage.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/runtime/runtime.h"

namespace ks::sdk {

// ------------------------------------------------------------------------------------- first service

/// The first service's standard events and parameters.
namespace first_names {
inline constexpr const char* kEventLogin = "login";
inline constexpr const char* kEventPostScore = "post_score";
inline constexpr const char* kEventJoinGroup = "join_group";
inline constexpr const char* kEventLevelStart = "level_start";
inline constexpr const char* kEventLevelEnd = "level_end";
inline constexpr const char* kEventLevelUp = "level_up";
inline constexpr const char* kEventSessionStart = "session_start";
inline constexpr const char* kParameterScore = "score";
inline constexpr const char* kParameterGroupId = "group_id";
inline constexpr const char* kParameterLevel = "level";
inline constexpr const char* kParameterLevelName = "level_name";
}  // namespace first_names

/// The result of the first service's dependency check.
enum class DependencyStatus : int {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavailableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdateRequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};
[[nodiscard]] std::string_view to_string(DependencyStatus status);

/// One event parameter: a 64-bit integer, a double or a string.
using ParameterValue = std::variant<std::int64_t, double, std::string>;
using Parameters = std::vector<std::pair<std::string, ParameterValue>>;

/// A result that arrives later, on the main thread.
template <class T>
struct Pending {
  bool done = false;
  bool cancelled = false;
  std::string error;  // set when it failed
  T value{};
  std::vector<std::function<void(const Pending&)>> continuations;
  /// Runs `fn` once the result is there (at once if it already is).
  void then(std::function<void(const Pending&)> fn) {
    if (done)
      fn(*this);
    else
      continuations.push_back(std::move(fn));
  }
};

class FirstAnalytics final : public FrameStage {
 public:
  explicit FirstAnalytics(Engine& engine);
  ~FirstAnalytics() override;
  FirstAnalytics(const FirstAnalytics&) = delete;
  FirstAnalytics& operator=(const FirstAnalytics&) = delete;

  static FirstAnalytics& of(Engine& engine);

  /// Checks (and where it can, fixes) what the service needs: its outbox directory. Completes on the next
  /// frame on the main thread.
  void check_and_fix_dependencies(std::function<void(DependencyStatus)> done);
  /// Tests and odd machines: what the next checks answer.
  void force_dependency_status(std::optional<DependencyStatus> status) { forced_ = status; }

  void set_analytics_collection_enabled(bool on) { collecting_ = on; }
  [[nodiscard]] bool collection_enabled() const { return collecting_; }
  void set_user_id(std::string id) { user_id_ = std::move(id); }
  [[nodiscard]] const std::string& user_id() const { return user_id_; }
  /// A gap between events longer than this starts a new session (30 minutes until it is set).
  void set_session_timeout(std::chrono::seconds timeout) { session_timeout_ = timeout; }
  [[nodiscard]] std::optional<std::chrono::seconds> session_timeout() const { return session_timeout_; }

  /// Hands one event to the service (dropped while collection is off).
  void log_event(std::string_view name, const Parameters& params = {});
  /// Forgets the user id, the app instance id and every stored event.
  void reset_analytics_data();
  /// The app instance id (made once per install and kept in the data directory).
  std::shared_ptr<Pending<std::string>> get_analytics_instance_id();

  void run(float dt) override;

 private:
  Engine& engine_;
  std::optional<DependencyStatus> forced_;
  std::vector<std::function<void(DependencyStatus)>> checks_;
  std::vector<std::shared_ptr<Pending<std::string>>> id_requests_;
  bool collecting_ = true;
  std::string user_id_;
  std::optional<std::chrono::seconds> session_timeout_;
  std::int64_t session_ = 0;
  double last_event_ = -1.0;
};

// ------------------------------------------------------------------------------- progression service

/// The second service's progression status, passed through unchanged.
enum class ProgressionStatus : int { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };
[[nodiscard]] std::string_view to_string(ProgressionStatus status);

/// What the platform answered about ad tracking.
class TrackingPermissionListener {
 public:
  virtual ~TrackingPermissionListener() = default;
  virtual void TrackingNotDetermined() = 0;
  virtual void TrackingRestricted() = 0;
  virtual void TrackingDenied() = 0;
  virtual void TrackingAuthorized() = 0;
};

class ProgressionAnalytics {
 public:
  explicit ProgressionAnalytics(Engine& engine) : engine_(engine) {}
  static ProgressionAnalytics& of(Engine& engine);

  /// Starts the service with its own settings. Events before it are kept all the same.
  void initialize();
  [[nodiscard]] bool initialized() const { return initialized_; }
  /// One progression event: a status and one to three progression names (empty ones are left out).
  void add_progression_event(ProgressionStatus status, std::string_view p1, std::string_view p2 = {},
                             std::string_view p3 = {});

 private:
  Engine& engine_;
  bool initialized_ = false;
};

}  // namespace ks::sdk
