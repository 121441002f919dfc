#include "apps/player/TerminalScreen.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace SorvaPlayer {
namespace {

constexpr size_t kLogLines = 8;

std::string Fixed2(float v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A progress bar of the text view: "[###.....]  40%".
bool IsBarLine(const std::string& line) {
  size_t close = line.find(']');
  return line.size() > 2 && line[0] == '[' && close != std::string::npos &&
         line.find_first_not_of("#.", 1) == close && line.back() == '%';
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::string StageName(float progress) {
  // Thresholds are the bar's fixed values; compare with a little slack.
  struct Stage {
    float at;
    const char* name;
  };
  static const Stage stages[] = {
      {0.02f, "network reachable"},       {0.05f, "SSO server found"},     {0.08f, "SSO query answered"},
      {0.10f, "checking local data"},     {0.15f, "local data ready"},     {0.20f, "checking for an update"},
      {0.30f, "new version found"},       {0.40f, "patch list read"},      {0.45f, "downloading patch"},
      {0.50f, "decrypting patch"},        {0.55f, "applying patch"},       {0.60f, "checking patched data"},
      {0.65f, "new data ready"},          {0.80f, "saving new data"},      {0.90f, "loading code"},
      {0.95f, "loading code modules"},
  };
  const char* name = "waiting for network";
  for (const auto& s : stages)
    if (progress + 0.001f >= s.at) name = s.name;
  return name;
}

std::vector<std::string> TerminalScreen::Boxes(const std::string& view) {
  std::vector<std::string> boxes;
  std::string texts, buttons;
  auto flush = [&] {
    if (!buttons.empty()) boxes.push_back(texts + " |" + buttons);
    texts.clear();
    buttons.clear();
  };
  bool diagnostics = false;
  for (const auto& raw : SplitLines(view)) {
    if (raw.rfind("[panel ", 0) == 0) {
      flush();
      // The network diagnostics screen stays beside the start-up; it is not
      // a box that waits for an answer.
      diagnostics = raw.rfind("[panel HybridUI_NetTestPanel", 0) == 0;
      continue;
    }
    if (diagnostics) continue;
    std::string line = Trim(raw);
    if (line.empty() || IsBarLine(line)) continue;
    if (line[0] == '(' && line.find(") ") != std::string::npos)
      buttons += " " + line;
    else
      texts += (texts.empty() ? "" : " ") + line;
  }
  flush();
  return boxes;
}

TerminalScreen::TerminalScreen(std::FILE* out, bool redraw) : _out(out), _redraw(redraw) {
  if (_redraw) std::fputs("\x1b[?25l\x1b[2J", _out);  // hide the cursor, clear once
}

TerminalScreen::~TerminalScreen() { Finish(); }

void TerminalScreen::Show(const ScreenState& state) {
  _state = state;
  if (_redraw) return Redraw();
  for (; _progressShown < state.progress.size(); ++_progressShown) {
    float v = state.progress[_progressShown];
    std::fprintf(_out, "progress %s %s\n", Fixed2(v).c_str(), StageName(v).c_str());
  }
  std::set<std::string> open;
  for (const auto& box : Boxes(state.view)) {
    if (!_openBoxes.count(box)) std::fprintf(_out, "box: %s\n", box.c_str());
    open.insert(box);
  }
  _openBoxes = std::move(open);
  std::fflush(_out);
}

void TerminalScreen::Line(const std::string& text) {
  if (!_redraw || _finished) {
    std::fprintf(_out, "%s\n", text.c_str());
    std::fflush(_out);
    return;
  }
  _log.push_back(text);
  while (_log.size() > kLogLines) _log.pop_front();
  Redraw();
}

void TerminalScreen::Redraw() {
  if (_finished) return;
  std::string frame = "Sorva player - start screen\n\n";
  float v = _state.progress.empty() ? 0.0f : _state.progress.back();
  const int cells = 40, filled = static_cast<int>(std::lround(v * cells));
  frame += "[" + std::string(filled, '#') + std::string(cells - filled, '.') + "] " + Fixed2(v) + "  " +
           StageName(v) + "\n\n";
  frame += _state.view.empty() ? "(nothing on screen yet)\n" : _state.view;
  frame += "\n";
  for (const auto& l : _log) frame += "  " + l + "\n";
  frame += "\n" + _state.keys + "\n";
  if (frame == _lastFrame) return;
  _lastFrame = frame;
  // Home, then every line cleared to its end, then the rest of the screen.
  std::string out = "\x1b[H";
  for (const auto& line : SplitLines(frame)) out += line + "\x1b[K\n";
  out += "\x1b[J";
  std::fputs(out.c_str(), _out);
  std::fflush(_out);
}

void TerminalScreen::Finish() {
  if (_finished) return;
  if (_redraw) {
    Redraw();
    std::fputs("\x1b[?25h", _out);
  }
  _finished = true;
  std::fflush(_out);
}

}  // namespace SorvaPlayer
