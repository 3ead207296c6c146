#pragma once
// Application services: quitting, opening an address with the system's handler, the identifiers of the
// game, and the device's memory.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ks {

class Log;

class App {
 public:
  explicit App(Log& log) : log_(log) {}
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// Asks the game to quit at the end of this frame (quit hooks run, the saved game is closed): hands the
  /// request to the quit handler, which the engine sets to its own quit.
  void quit() {
    quit_requested_ = true;
    if (on_quit_) on_quit_();
  }
  /// True once quit() was called.
  [[nodiscard]] bool quit_requested() const { return quit_requested_; }
  void set_quit_handler(std::function<void()> handler) { on_quit_ = std::move(handler); }

  /// Opens an http(s), mailto or market address with the desktop's handler (xdg-open, found on PATH),
  /// never through a shell: the address is the handler's one argument. Other schemes and addresses with
  /// control characters are refused with a log line. Returns whether it was handed over: a handler that
  /// fails within a moment reports false; one still running then (a browser kept in the foreground) is
  /// left to run and reaped later, so the game never waits for it. Headless runs and tests replace the
  /// opener.
  bool open_url(std::string_view url);
  using UrlOpener = std::function<bool(const std::string&)>;
  void set_url_opener(UrlOpener opener) { opener_ = std::move(opener); }
  /// Hears every address handed over (the trace).
  void set_url_listener(std::function<void(const std::string&)> l) { on_url_ = std::move(l); }

  /// Shares `text` with `subject` the platform's way. A desktop has no share sheet: the text is copied to
  /// the clipboard (SDL's, which needs the window's video system; without one nothing is copied). Returns
  /// whether it was handed over; a failure is logged. Headless runs and tests replace the sharer.
  bool share(std::string_view subject, std::string_view text);
  using Sharer = std::function<bool(const std::string& subject, const std::string& text)>;
  void set_sharer(Sharer sharer) { sharer_ = std::move(sharer); }
  /// Hears every share handed over (the trace).
  void set_share_listener(std::function<void(const std::string&, const std::string&)> l) {
    on_share_ = std::move(l);
  }

  [[nodiscard]] static std::string_view identifier() { return "com.kickstand.game"; }
  [[nodiscard]] static std::string_view company_name() { return "Kickstand Games"; }
  [[nodiscard]] static std::string_view product_name() { return "Kickstand"; }
  [[nodiscard]] static std::string_view version();

  /// Total memory of the device in megabytes, from the operating system (0 when it cannot be read).
  [[nodiscard]] static std::uint64_t device_memory_mb();

  /// The device's unique identifier as the platform reports it: derived from the machine id, hashed with
  /// the game's identifier so it names this game's install and not the machine. Empty when unreadable.
  [[nodiscard]] static std::string device_unique_identifier();

  /// Hears the platform's low-memory notice (the window back-end's on phones; tests call
  /// notify_low_memory). Returns an id for remove_low_memory_listener.
  int add_low_memory_listener(std::function<void()> listener);
  void remove_low_memory_listener(int id);
  void notify_low_memory();
  /// Caches of loaded assets register here what they can drop when nothing references it any longer.
  int add_asset_releaser(std::function<void()> release);
  void remove_asset_releaser(int id);
  /// Releases every loaded asset that nothing references any longer.
  void release_unused_assets();

  /// The drawable size in pixels (the window's, or the off-screen target's). 1280x720 until a back-end sets
  /// it.
  [[nodiscard]] int screen_width() const { return screen_w_; }
  [[nodiscard]] int screen_height() const { return screen_h_; }
  void set_screen_size(int w, int h) {
    screen_w_ = w > 0 ? w : 1;
    screen_h_ = h > 0 ? h : 1;
  }

  /// The display's density in dots per inch, across and down, from the window system. 160 (one
  /// density-independent unit a pixel) until a back-end with a display sets it.
  [[nodiscard]] float display_dpi_x() const { return dpi_x_; }
  [[nodiscard]] float display_dpi_y() const { return dpi_y_; }
  /// Values that are not positive and finite keep the old ones.
  void set_display_dpi(float x, float y) {
    if (x > 0.0f && x < 1e5f) dpi_x_ = x;
    if (y > 0.0f && y < 1e5f) dpi_y_ = y;
  }

  /// The window gained (true) or lost (false) the input focus: the application comes to the foreground
  /// or goes to the background. Listeners are called in the order they were added; returns an id.
  int add_focus_listener(std::function<void(bool)> listener) {
    focus_listeners_.emplace_back(next_listener_, std::move(listener));
    return next_listener_++;
  }
  void remove_focus_listener(int id) {
    std::erase_if(focus_listeners_, [id](const auto& l) { return l.first == id; });
  }
  void notify_focus(bool focused) {
    const auto listeners = focus_listeners_;  // a listener may add or remove others
    for (const auto& [id, fn] : listeners) fn(focused);
  }

  /// Percent-encodes a query value built from data.
  [[nodiscard]] static std::string url_encode(std::string_view value);

 private:
  bool spawn_opener(const std::string& url);
  void reap_openers();
  static bool copy_to_clipboard(const std::string& text);
  Log& log_;
  UrlOpener opener_;
  std::function<void(const std::string&)> on_url_;
  std::function<void()> on_quit_;
  Sharer sharer_;
  std::function<void(const std::string&, const std::string&)> on_share_;
  struct Listener {
    int id;
    std::function<void()> fn;
  };
  std::vector<Listener> low_memory_, releasers_;
  std::vector<int> openers_;  // handlers still running (process ids)
  int next_listener_ = 1;
  bool quit_requested_ = false;
  int screen_w_ = 1280;
  int screen_h_ = 720;
  float dpi_x_ = 160.0f;
  float dpi_y_ = 160.0f;
  std::vector<std::pair<int, std::function<void(bool)>>> focus_listeners_;
};

}  // namespace ks
