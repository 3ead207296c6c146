/*
 * Forks a child that writes to a pipe, and lets the parent read from it and reap it.
 */
#include "tests/support/child_process.h"

#include <algorithm>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ks::test {

ChildProcess::ChildProcess(const std::function<void(const Say&)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int to_parent = fds[1];
    body([to_parent](std::string_view text) { (void)!write(to_parent, text.data(), text.size()); });
    // Leaves without running the exit handlers and static destructors inherited from the test
    // process.
    _exit(0);
  }
  // While the parent held this end open, reads would never see the end of the pipe.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  from_child_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) kill();
  if (from_child_ >= 0) close(from_child_);
}

std::string ChildProcess::read(std::size_t n) {
  std::string out;
  char buf[512];
  while (from_child_ >= 0 && out.size() < n) {
    const ssize_t got = ::read(from_child_, buf, std::min(sizeof buf, n - out.size()));
    if (got <= 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return out;
}

std::string ChildProcess::read_all() {
  std::string out;
  char buf[512];
  for (ssize_t got; from_child_ >= 0 && (got = ::read(from_child_, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(got));
  return out;
}

int ChildProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  return wait();
}

int ChildProcess::wait() {
  int status = 0;
  // Forgetting the reaped process keeps the destructor from signalling a number that may since
  // belong to another.
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
  return status;
}

void wait_to_be_killed() {
  for (;;) pause();
}

}  // namespace ks::test
