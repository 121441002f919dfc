/*
 * Runs a child program under forkpty and lets a test watch and drive it. A reader thread takes the
 * child's output from the master side and feeds it byte by byte to a ScreenModel, waking waiters
 * after each chunk. The test's thread types into the same master, waits on conditions over the
 * screen and finally collects the exit code. Screen, raw bytes and the end-of-output flag are
 * shared between the two threads under one mutex; the process id and exit code belong to the
 * test's thread.
 */
#pragma once
// A program on a pseudo-terminal of a fixed size, as a person at a real
// terminal runs it: what it writes is played onto a small screen model
// (cursor moves, line and screen erase, automatic wrap and scrolling), and
// the test types keys into it. Scrolls counts every line that left the top
// of the screen, so a frame that does not fit shows as scrolling.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace SorvaE2E {

// The visible screen: rows of cells, one UTF-8 character each.
class ScreenModel {
 public:
  ScreenModel(int rows, int cols) : _rows(rows), _cols(cols), _cells(rows, std::vector<std::string>(cols, " ")) {}

  // Chunks may end anywhere, even inside an escape sequence or a UTF-8 character: _state, _params
  // and _utf8 carry the unfinished part over to the next call.
  void Feed(const std::string& bytes) {
    for (unsigned char ch : bytes) Byte(ch);
  }
  std::string Row(int r) const {
    std::string s;
    for (const auto& c : _cells[r]) s += c;
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string Text() const {
    std::string s;
    for (int r = 0; r < _rows; ++r) s += Row(r) + "\n";
    return s;
  }
  // Matches within single rows, so a text that wrapped onto a second row is not found.
  bool Shows(const std::string& part) const {
    for (int r = 0; r < _rows; ++r)
      if (Row(r).find(part) != std::string::npos) return true;
    return false;
  }
  int Scrolls() const { return _scrolls; }

 private:
  void Byte(unsigned char ch) {
    // The byte after ESC decides: '[' opens a control sequence, another byte is swallowed and
    // plain text resumes.
    if (_state == State::Escape) {
      _state = ch == '[' ? State::Csi : State::Text;
      _params.clear();
      return;
    }
    if (_state == State::Csi) {
      if ((ch >= '0' && ch <= '9') || ch == ';' || ch == '?') {
        _params += static_cast<char>(ch);
        return;
      }
      Csi(static_cast<char>(ch));
      _state = State::Text;
      return;
    }
    if (!_utf8.empty() || ch >= 0x80) {
      _utf8 += static_cast<char>(ch);
      const unsigned char lead = static_cast<unsigned char>(_utf8[0]);
      // The lead byte gives the length: 0xE2 means three bytes, so the cell is written when the
      // third arrives. A stray continuation byte counts as one and cannot hold up the text after
      // it.
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (_utf8.size() >= need) {
        Put(_utf8);
        _utf8.clear();
      }
      return;
    }
    switch (ch) {
      case 0x1b: _state = State::Escape; return;
      case '\r': _col = 0, _pendingWrap = false; return;
      case '\n': LineFeed(); return;
      case '\b': _col = _col > 0 ? _col - 1 : 0, _pendingWrap = false; return;
      case '\t': _col = std::min(_cols - 1, (_col / 8 + 1) * 8); return;
      default:
        if (ch >= 0x20) Put(std::string(1, static_cast<char>(ch)));
    }
  }
  void Put(const std::string& cell) {
    // The wrap is put off until another character comes. With 80 columns the 80th character leaves
    // the cursor on column 79; a following "\r\n" then moves down one row, not two, and filling
    // the bottom row does not scroll by itself.
    if (_pendingWrap) {
      _col = 0;
      _pendingWrap = false;
      LineFeed();
    }
    _cells[_row][_col] = cell;
    if (_col == _cols - 1)
      _pendingWrap = true;
    else
      ++_col;
  }
  // Moves down only; the column stays, and '\r' is what returns it to 0.
  void LineFeed() {
    _pendingWrap = false;
    if (_row < _rows - 1) {
      ++_row;
      return;
    }
    _cells.erase(_cells.begin());
    _cells.emplace_back(_cols, " ");
    ++_scrolls;
  }
  // Splits the parameters at ';', an empty one counting as 0, so n holds at least one element and
  // n[0] can be read for every final byte.
  void Csi(char final) {
    if (!_params.empty() && _params[0] == '?') return;  // cursor shown or hidden
    std::vector<int> n;
    size_t start = 0;
    for (;;) {
      size_t semi = _params.find(';', start);
      std::string p = _params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      n.push_back(p.empty() ? 0 : std::stoi(p));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    _pendingWrap = false;
    auto clearRow = [&](int r, int from) {
      for (int c = from; c < _cols; ++c) _cells[r][c] = " ";
    };
    switch (final) {
      case 'H':
        // Positions are 1-based and a missing or zero one means 1: "12;5H" goes to row 11, column
        // 4, and a bare "H" to the top left. The clamp keeps the cursor inside _cells.
        _row = std::clamp((n.size() > 0 && n[0] ? n[0] : 1) - 1, 0, _rows - 1);
        _col = std::clamp((n.size() > 1 && n[1] ? n[1] : 1) - 1, 0, _cols - 1);
        break;
      case 'K': clearRow(_row, n[0] == 0 ? _col : 0); break;
      case 'J':
        if (n[0] == 2) {
          for (int r = 0; r < _rows; ++r) clearRow(r, 0);
        } else {
          clearRow(_row, _col);
          for (int r = _row + 1; r < _rows; ++r) clearRow(r, 0);
        }
        break;
      default: break;  // colours and the like do not move text
    }
  }

  enum class State { Text, Escape, Csi };
  int _rows, _cols;
  std::vector<std::vector<std::string>> _cells;
  int _row = 0, _col = 0;
  bool _pendingWrap = false;
  int _scrolls = 0;
  State _state = State::Text;
  std::string _params, _utf8;
};

class PseudoTerminal {
 public:
  PseudoTerminal(const std::vector<std::string>& argv, int rows = 24, int cols = 80) : _screen(rows, cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The environment is made before the fork: the child only execs.
    std::vector<std::string> env{"TERM=xterm", "LANG=C.UTF-8"};
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("TERM=", 0) != 0 && v.rfind("LANG=", 0) != 0 && v.rfind("LC_", 0) != 0) env.push_back(v);
    }
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, since a growing vector would move its strings.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    _pid = forkpty(&_master, nullptr, nullptr, &size);
    if (_pid == 0) {
      // execve does no PATH search, so argv[0] must be a path. If it fails, _exit ends the child
      // without running the exit handlers or flushing the buffers copied from the test process.
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    if (_pid < 0) return;
    _reader = std::thread([this] {
      char buf[4096];
      for (ssize_t n; (n = read(_master, buf, sizeof buf)) > 0;) {
        std::lock_guard lock(_m);
        _raw.append(buf, static_cast<size_t>(n));
        _screen.Feed(std::string(buf, static_cast<size_t>(n)));
        _cv.notify_all();
      }
      std::lock_guard lock(_m);
      _closed = true;
      _cv.notify_all();
    });
  }
  // An unreaped child is killed first, so that its end of the terminal closes and the reader's
  // read() returns. The master is closed only after the join, because the reader uses it until
  // then.
  ~PseudoTerminal() {
    if (_pid > 0 && _exitCode < 0) {
      kill(_pid, SIGKILL);
      int status = 0;
      waitpid(_pid, &status, 0);
    }
    if (_reader.joinable()) _reader.join();
    if (_master >= 0) close(_master);
  }

  bool Started() const { return _pid > 0; }
  void Type(const std::string& keys) {
    if (write(_master, keys.data(), keys.size()) < 0) return;
  }
  // Waits for the screen to satisfy `ready`; a generous bound keeps a
  // broken run from hanging the test.
  bool WaitFor(const std::function<bool(const ScreenModel&)>& ready, int seconds = 120) {
    std::unique_lock lock(_m);
    // `ready` runs with _m held, so it must use the model it is given; calling Text() or Scrolls()
    // from it would deadlock. Once output has ended the wait returns at once, and the last screen
    // decides.
    return _cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return ready(_screen) || _closed; }) &&
           ready(_screen);
  }
  bool WaitForText(const std::string& part, int seconds = 120) {
    return WaitFor([&](const ScreenModel& s) { return s.Shows(part); }, seconds);
  }
  // Waits for the program to end (all its output read); its exit code.
  int Wait(int seconds = 120) {
    {
      std::unique_lock lock(_m);
      _cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return _closed; });
    }
    if (_exitCode >= 0) return _exitCode;
    int status = 0;
    // Polls ten times a second for up to `seconds`, as the output can end shortly before the
    // process can be reaped.
    for (int i = 0; i < seconds * 10 && waitpid(_pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Returns 0 only while the child still runs. If the loop has already reaped it, this gives -1
    // and leaves status as it was.
    if (waitpid(_pid, &status, WNOHANG) == 0) {
      kill(_pid, SIGKILL);
      waitpid(_pid, &status, 0);
    }
    // Death by a signal is reported as a shell does: SIGKILL (9) gives 137.
    _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return _exitCode;
  }
  std::string Text() {
    std::lock_guard lock(_m);
    return _screen.Text();
  }
  int Scrolls() {
    std::lock_guard lock(_m);
    return _screen.Scrolls();
  }
  std::string Raw() {
    std::lock_guard lock(_m);
    return _raw;
  }

 private:
  pid_t _pid = -1;
  int _master = -1;
  // Stays -1 until Wait() has reaped the child; later calls return the stored code, and the
  // destructor then neither kills nor waits.
  int _exitCode = -1;
  std::thread _reader;
  // Guards _screen, _raw and _closed.
  std::mutex _m;
  std::condition_variable _cv;
  ScreenModel _screen;
  std::string _raw;
  bool _closed = false;
};

}  // namespace SorvaE2E
