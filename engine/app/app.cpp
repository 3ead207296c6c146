#include "engine/app/app.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <time.h>

#include "engine/core/log.h"

extern char** environ;

namespace ks {

std::string_view App::version() { return "0.1.0"; }

bool App::open_url(std::string_view url) {
  const std::string u(url);
  const bool scheme_ok = u.starts_with("https://") || u.starts_with("http://") || u.starts_with("mailto:") ||
                         u.starts_with("market://");
  const bool clean = std::none_of(u.begin(), u.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  if (!scheme_ok || !clean) {
    log_.error("Refused to open the address \"" + u + "\": only web, mail and store addresses are opened");
    return false;
  }
  const bool handed = opener_ ? opener_(u) : spawn_opener(u);
  if (handed && on_url_) on_url_(u);
  if (!handed) log_.error("Could not open the address " + u);
  return handed;
}

bool App::spawn_opener(const std::string& url) {
  reap_openers();
  // The address goes to the desktop's handler as one argument; no shell ever sees it.
  char prog[] = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return false;
  // Most handlers hand the address on and exit at once; a quick failure (no handler for the scheme) is
  // worth reporting. One that stays (a browser started in the foreground) must not hold the frame.
  for (int i = 0; i < 40; ++i) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return false;
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  openers_.push_back(pid);
  return true;
}

void App::reap_openers() {
  std::erase_if(openers_, [](int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // ended, or no longer ours to wait for
  });
}

App::~App() { reap_openers(); }

bool App::share(std::string_view subject, std::string_view text) {
  const std::string s(subject), t(text);
  const bool handed = sharer_ ? sharer_(s, t) : copy_to_clipboard(s.empty() ? t : s + ": " + t);
  if (handed && on_share_) on_share_(s, t);
  if (!handed) log_.error("Could not share \"" + s + "\": no clipboard here");
  return handed;
}

bool App::copy_to_clipboard(const std::string& text) {
  // The clipboard belongs to the window's video system; without a window there is none to write to.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

std::uint64_t App::device_memory_mb() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit / (1024u * 1024u);
}

std::string App::device_unique_identifier() {
  std::string id;
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (std::FILE* f = std::fopen(path, "r")) {
      char buf[128] = {};
      if (std::fgets(buf, sizeof buf, f)) id = buf;
      std::fclose(f);
    }
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    if (!id.empty()) break;
  }
  if (id.empty()) return {};
  // FNV-1a, twice with different seeds: 128 bits that never give the raw machine id away.
  auto fnv = [](std::string_view text, std::uint64_t h) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  const std::string keyed = std::string(identifier()) + ":" + id;
  return fmt::format("{:016x}{:016x}", fnv(keyed, 14695981039346656037ull),
                     fnv(keyed, 1469598103934665603ull));
}

int App::add_low_memory_listener(std::function<void()> listener) {
  low_memory_.push_back({next_listener_, std::move(listener)});
  return next_listener_++;
}

void App::remove_low_memory_listener(int id) {
  std::erase_if(low_memory_, [id](const Listener& l) { return l.id == id; });
}

void App::notify_low_memory() {
  log_.info("The system is low on memory");
  // A copy: a listener may remove itself.
  const auto listeners = low_memory_;
  for (const auto& l : listeners) l.fn();
}

int App::add_asset_releaser(std::function<void()> release) {
  releasers_.push_back({next_listener_, std::move(release)});
  return next_listener_++;
}

void App::remove_asset_releaser(int id) {
  std::erase_if(releasers_, [id](const Listener& l) { return l.id == id; });
}

void App::release_unused_assets() {
  const auto releasers = releasers_;
  for (const auto& r : releasers) r.fn();
}

std::string App::url_encode(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace ks
