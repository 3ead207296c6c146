/*
 * Runs an httplib server on its own thread, bound to a free loopback port, plays back scripted
 * replies and records each request it handles. Tests script paths and read the record while
 * httplib's threads run the handler, so one mutex guards the script, the counters and the record.
 */
#include "tests/support/http_server.h"

#include <httplib.h>

namespace ks::test {

struct HttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, std::vector<Reply>> script;
  std::map<std::string, std::size_t> served;
  std::vector<Received> received;
  std::atomic<bool> stopping{false};

  // Copies the reply out under the lock, then waits and answers without it, so a delayed path
  // holds up neither other requests nor the test's own calls.
  void handle(const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    {
      std::lock_guard lock(mutex);
      received.push_back({req.method, req.path, req.body});
      auto it = script.find(req.path);
      if (it == script.end() || it->second.empty()) {
        res.status = 404;
        res.set_content("not here", "text/plain");
        return;
      }
      std::size_t& n = served[req.path];
      // With two replies scripted, n runs 0, 1, 2 and the index 0, 1, 1, so the last one repeats.
      // The empty check above keeps size() - 1 from wrapping.
      reply = it->second[std::min(n, it->second.size() - 1)];
      ++n;
    }
    // Sleep in small steps so a stopping server is not held up by a stall.
    const auto end = std::chrono::steady_clock::now() + reply.delay;
    while (std::chrono::steady_clock::now() < end && !stopping)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!reply.redirect.empty()) {
      res.set_redirect(reply.redirect, 301);
      return;
    }
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  // Answers go out at once, as a real host's do (not held back by Nagle's delay).
  impl_->server.set_tcp_nodelay(true);
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
  // Set before stop() so a handler in its delay loop leaves within a step; the join must finish
  // before impl_ is freed, as the thread uses it.
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string HttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void HttpServer::on(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(impl_->mutex);
  impl_->script[path] = std::move(replies);
  // Scripting a path again restarts its sequence at the first reply.
  impl_->served[path] = 0;
}

std::vector<Received> HttpServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

int HttpServer::count(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  int n = 0;
  for (const auto& r : impl_->received) n += r.path == path ? 1 : 0;
  return n;
}

}  // namespace ks::test
