#pragma once
// Child processes for the whole-launch tests: run one to its end and keep
// what it printed, or keep one running in the background and read its
// lines as they come. Started with an argument vector, never a shell.
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace SorvaE2E {

struct Finished {
  int exitCode = -1;  // 128 + signal when killed
  std::string out, err;
};

// Starts `argv` with stdout and stderr on pipes; fills pid and the fds.
inline bool Spawn(const std::vector<std::string>& argv, pid_t& pid, int& outFd, int& errFd) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  outFd = out[0];
  errFd = err[0];
  return rc == 0;
}

inline int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Runs to the end; killed after `limitSeconds`, a generous bound so a broken
// launch fails the test instead of hanging it.
inline Finished Run(const std::vector<std::string>& argv, int limitSeconds = 240) {
  Finished f;
  pid_t pid;
  int outFd, errFd;
  if (!Spawn(argv, pid, outFd, errFd)) return f;
  auto drain = [](int fd, std::string& into) {
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) into.append(buf, static_cast<size_t>(n));
    close(fd);
  };
  std::thread errReader(drain, errFd, std::ref(f.err));
  std::thread watchdog;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  watchdog = std::thread([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(limitSeconds), [&] { return done; })) kill(pid, SIGKILL);
  });
  drain(outFd, f.out);
  errReader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  f.exitCode = ExitCodeOf(status);
  return f;
}

// A process that runs beside the test (the devserver); its output lines are
// collected as they arrive. Stopped with SIGINT, like Ctrl-C.
class Background {
 public:
  explicit Background(const std::vector<std::string>& argv) {
    if (!Spawn(argv, _pid, _outFd, _errFd)) return;
    close(_errFd);
    _reader = std::thread([this] {
      std::string partial;
      char buf[4096];
      for (ssize_t n; (n = read(_outFd, buf, sizeof buf)) > 0;) {
        partial.append(buf, static_cast<size_t>(n));
        std::lock_guard lock(_m);
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
          _lines.push_back(partial.substr(0, nl));
        _cv.notify_all();
      }
      close(_outFd);
    });
  }
  ~Background() { Stop(); }
  // The first line that starts with `prefix`, waiting up to 30 s for it.
  std::string WaitForLine(const std::string& prefix) {
    std::unique_lock lock(_m);
    std::string found;
    _cv.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& l : _lines)
        if (l.rfind(prefix, 0) == 0) return found = l, true;
      return false;
    });
    return found;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(_m);
    return _lines;
  }
  // SIGINT and wait; the exit code.
  int Stop() {
    if (_pid <= 0) return _exit;
    kill(_pid, SIGINT);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
    if (_reader.joinable()) _reader.join();
    return _exit = ExitCodeOf(status);
  }

 private:
  pid_t _pid = -1;
  int _outFd = -1, _errFd = -1, _exit = -1;
  std::thread _reader;
  std::mutex _m;
  std::condition_variable _cv;
  std::vector<std::string> _lines;
};

}  // namespace SorvaE2E
