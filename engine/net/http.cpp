/*
 * Carries out http and https requests a step at a time on one curl multi handle. get() and post()
 * go through start(), which either sets a transfer going or queues a refusal; run(), registered as
 * a poll stage, later completes both kinds by setting `done` on the HttpTransfer shared with the
 * caller. An Active entry holds what curl needs while a transfer runs, and finish() or the
 * destructor releases it.
 */
#include "engine/net/http.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"

namespace ks {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Used by url_host() as well as the constructor, as url_host() is a free function that may run
// before any Http exists.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether any interface other than loopback is up and has an address.
bool any_interface_up() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    // An entry may have no address, so that is tested before sa_family is read. Up alone is not
    // enough: an interface that is not running is skipped too.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) ||
        !(i->ifa_flags & IFF_RUNNING))
      continue;
    // Entries of other families, such as link-layer ones, do not count as a connection.
    const int family = i->ifa_addr->sa_family;
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

}  // namespace

std::string url_host(std::string_view url) {
  global_init();
  CURLU* u = curl_url();
  std::string host;
  // curl needs a terminated string, which a string_view does not promise.
  const std::string text(url);
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* h = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
    curl_free(h);
  }
  curl_url_cleanup(u);
  return host;
}

bool is_loopback_host(std::string_view host) {
  std::string h = lower(host);
  // Strips the brackets of an IPv6 host, so "[::1]" matches below.
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h == "localhost" || h == "::1") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

bool url_allowed(std::string_view url, std::string* why) {
  // Without a colon the whole text is taken as the scheme and fails the test below.
  const std::string scheme = lower(url.substr(0, url.find(':')));
  const std::string host = url_host(url);
  if (host.empty() || (scheme != "https" && scheme != "http")) {
    if (why) *why = fmt::format("'{}' is not an http or https address", url);
    return false;
  }
  if (scheme == "http" && !is_loopback_host(host)) {
    if (why)
      *why =
          fmt::format("'{}' is plain http to another machine; only https is used outside this machine", url);
    return false;
  }
  return true;
}

// curl keeps raw pointers to this object, its error buffer and its request body, so it must stay
// at one address until its easy handle is cleaned up; that is why active_ holds it by unique_ptr.
struct Http::Active {
  std::shared_ptr<HttpTransfer> transfer;
  CURL* easy = nullptr;
  std::string request_body;
  curl_slist* headers = nullptr;
  std::size_t max_body = 0;
  bool too_big = false;
  char error[CURL_ERROR_SIZE] = {};
  std::chrono::steady_clock::time_point started;

  static std::size_t on_data(char* data, std::size_t size, std::size_t count, void* self) {
    auto* a = static_cast<Active*>(self);
    const std::size_t n = size * count;
    // A body of exactly max_body passes: with a limit of 100 and 90 bytes held, 10 more fit and 11
    // stop the transfer. The flag lets finish() tell this from other write errors.
    if (a->transfer->body.size() + n > a->max_body) {
      a->too_big = true;
      return 0;  // ends the transfer with a write error
    }
    a->transfer->body.append(data, n);
    return n;
  }
};

Http::Http(Engine& engine) : engine_(engine) {
  global_init();
  multi_ = curl_multi_init();
  // Transfers beyond four connections wait inside curl until one is free.
  curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_TOTAL_CONNECTIONS, 4L);
  engine_.add_poll_stage(this);
}

Http::~Http() {
  // Leaves the poll list first, so run() is not called during teardown. Each easy handle is
  // detached before it is cleaned up, and the multi handle goes last.
  engine_.remove_poll_stage(this);
  for (auto& a : active_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), a->easy);
    curl_easy_cleanup(a->easy);
    curl_slist_free_all(a->headers);
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

Http* Http::of(Engine& engine) {
  if (Http* h = engine.service<Http>()) return h;
  return &engine.add_service(std::make_unique<Http>(engine));
}

std::shared_ptr<HttpTransfer> Http::get(std::string url) {
  auto t = std::make_shared<HttpTransfer>();
  t->method = "GET";
  t->url = std::move(url);
  return start(std::move(t), {}, {});
}

std::shared_ptr<HttpTransfer> Http::post(std::string url, std::string body, std::string content_type) {
  auto t = std::make_shared<HttpTransfer>();
  t->method = "POST";
  t->url = std::move(url);
  return start(std::move(t), std::move(body), std::move(content_type));
}

std::shared_ptr<HttpTransfer> Http::start(std::shared_ptr<HttpTransfer> t, std::string body,
                                          std::string content_type) {
  std::string why;
  // A refused request still returns a transfer, with `error` set but `done` left for the next
  // run().
  if (offline_) {
    t->error = "offline";
    refused_.push_back(t);
    return t;
  }
  if (!url_allowed(t->url, &why)) {
    t->error = "refused: " + why;
    refused_.push_back(t);
    return t;
  }
  auto a = std::make_unique<Active>();
  a->transfer = t;
  a->max_body = limits_.max_body;
  a->request_body = std::move(body);
  a->started = std::chrono::steady_clock::now();
  CURL* e = curl_easy_init();
  a->easy = e;
  const bool https = lower(t->url.substr(0, 6)) == "https:";
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, a.get());
  // Keeps curl from using signals for timeouts.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, a->error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Active::on_data);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, a.get());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Never from https down to plain http on a redirect.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits_.max_redirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.total_timeout_ms);
  // Ends a transfer that stays below this speed for the given number of seconds, even if the total
  // time limit is far off.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits_.low_speed_bytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limits_.low_speed_seconds);
  // Catches an answer whose announced length is too large; on_data() covers those that announce
  // none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body));
  curl_easy_setopt(e, CURLOPT_USERAGENT, ("kickstand/" + std::string(App::version())).c_str());
  if (t->method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // curl reads the body in place instead of copying it, so it lives in Active. The explicit size
    // lets it contain zero bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, a->request_body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(a->request_body.size()));
    if (!content_type.empty())
      a->headers = curl_slist_append(a->headers, ("Content-Type: " + content_type).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, a->headers);
  }
  curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
  active_.push_back(std::move(a));
  // Sets the transfer going now (resolving, connecting, sending as far as it can without waiting), so its
  // answer can be read by the next frame's poll instead of one or two frames later. Completions are still
  // delivered only by run().
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  return t;
}

void Http::run(float /*dt*/) {
  // Refused requests complete here rather than inside get(), so every caller sees the same order.
  if (!refused_.empty()) {
    // The list is taken out first, so a refusal queued while this loop runs waits for the next
    // run().
    auto refused = std::move(refused_);
    refused_.clear();
    for (auto& t : refused) {
      t->done = true;
      engine_.trace().emit("http",
                           {{"url", t->url}, {"status", 0}, {"bytes", 0}, {"ms", 0.0}, {"error", t->error}});
    }
  }
  if (active_.empty()) return;
  auto* m = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Active* a = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &a);
    // finish() destroys the easy handle, after which msg is no longer valid; the result is passed
    // by value and msg is not read again.
    if (a) finish(*a, msg->data.result);
  }
}

void Http::finish(Active& a, int curl_code) {
  HttpTransfer& t = *a.transfer;
  const auto code = static_cast<CURLcode>(curl_code);
  long status = 0;
  curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &status);
  t.status = status;
  t.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a.started).count();
  // Checked first, because a body stopped by on_data() arrives as a plain write error and would
  // otherwise get curl's generic text.
  if (a.too_big || code == CURLE_FILESIZE_EXCEEDED) {
    t.error = fmt::format("the answer is larger than {} bytes", a.max_body);
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    // curl may leave the buffer empty; its general text for the code is used then.
    t.error = fmt::format("timed out: {}", a.error[0] ? a.error : curl_easy_strerror(code));
  } else if (code != CURLE_OK) {
    t.error = a.error[0] ? std::string(a.error) : std::string(curl_easy_strerror(code));
  } else if (status >= 400) {
    t.error = fmt::format("HTTP {}", status);
  }
  // An HTTP error such as 404 is a complete answer, so its body is kept for the caller. A transfer
  // that broke off loses its partial body, even if the status was 200.
  if (!t.error.empty() && !(status >= 400 && code == CURLE_OK)) t.body.clear();
  t.done = true;
  nlohmann::json ev{{"url", t.url}, {"status", status}, {"bytes", t.body.size()}, {"ms", t.ms}};
  if (!t.error.empty()) ev["error"] = t.error;
  if (t.method != "GET") ev["method"] = t.method;
  engine_.trace().emit("http", std::move(ev));

  curl_multi_remove_handle(static_cast<CURLM*>(multi_), a.easy);
  curl_easy_cleanup(a.easy);
  curl_slist_free_all(a.headers);
  // This destroys `a`, so nothing may use it afterwards; Active frees no curl handles itself,
  // hence the calls above.
  std::erase_if(active_, [&a](const std::unique_ptr<Active>& p) { return p.get() == &a; });
}

bool Http::is_internet_on(std::string_view address) {
  if (offline_) return false;
  if (is_loopback_host(url_host(address))) return true;
  const auto now = std::chrono::steady_clock::now();
  // The interface list is read at most once a second, so frequent calls stay cheap. The address
  // itself is not contacted: true means only that some network is up.
  if (!reach_known_ || now - reach_checked_ >= std::chrono::seconds(1)) {
    reachable_ = any_interface_up();
    reach_checked_ = now;
    reach_known_ = true;
  }
  return reachable_;
}

}  // namespace ks
