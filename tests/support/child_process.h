#pragma once
// A forked child process that reports to its test through a pipe: for what only a separate process can
// show (a kill with a file open, a lock held by another process, a mount namespace of its own).
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace ks::test {

class ChildProcess {
 public:
  /// Sends text to the parent; callable from the child only.
  using Say = std::function<void(std::string_view)>;

  /// Forks. The child runs `body` and exits with 0 when it returns (it may `_exit` on its own, or block
  /// in wait_to_be_killed()). The parent goes on at once; started() says whether the fork worked.
  explicit ChildProcess(const std::function<void(const Say&)>& body);
  /// Kills and reaps a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] bool started() const { return pid_ > 0; }
  /// Blocks until the child has sent `n` bytes, or has closed its end (then fewer come back).
  std::string read(std::size_t n);
  /// Everything the child sends until it ends.
  std::string read_all();
  /// SIGKILL, then waits for the child to end. Returns its wait status.
  int kill();
  /// Waits for the child to end. Returns its wait status.
  int wait();

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
};

/// In a child: blocks until the parent kills the process.
[[noreturn]] void wait_to_be_killed();

}  // namespace ks::test
