#pragma once
// A real HTTP server on 127.0.0.1 for the tests of the web layer, the remote configuration and the
// analytics upload. Each path answers as scripted: a body with a status, a redirect, a stall, or a
// sequence of answers for repeated requests. Every request is recorded.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ks::test {

struct Reply {
  int status = 200;
  std::string body{};
  /// Answer with a redirect to this path (on the same server) instead.
  std::string redirect{};
  /// Hold the answer this long first (a slow host); a stall longer than the client's limits never answers.
  std::chrono::milliseconds delay{0};
};

struct Received {
  std::string method;
  std::string path;
  std::string body{};
};

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  /// "http://127.0.0.1:PORT/"
  [[nodiscard]] std::string base() const;

  /// Scripts `path` (with its leading "/"); repeated requests take the replies in turn, the last one
  /// staying. Paths not scripted answer 404.
  void on(const std::string& path, std::vector<Reply> replies);
  void on(const std::string& path, Reply reply) { on(path, std::vector<Reply>{std::move(reply)}); }

  [[nodiscard]] std::vector<Received> received() const;
  [[nodiscard]] int count(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace ks::test
