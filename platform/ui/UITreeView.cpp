#include "platform/ui/UITreeView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIMarkup.h"

namespace Platform {
namespace {

template <class T>
T* Enabled(const GameObject* go) {
  auto* c = go->GetComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

void CollectPanels(GameObject* go, std::vector<UIPanel*>& out) {
  if (go->IsDestroying() || !go->activeSelf()) return;
  if (auto* p = Enabled<UIPanel>(go)) out.push_back(p);
  for (const auto& ch : go->children()) CollectPanels(ch.get(), out);
}

std::string Shown(UILabel& label) { return UIMarkup::Strip(label.processedText()); }

// The caption of a button: its first enabled label, on one line.
std::string Caption(GameObject* go) {
  if (go->IsDestroying() || !go->activeSelf()) return {};
  if (auto* l = Enabled<UILabel>(go)) {
    std::string s = Shown(*l);
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
  }
  for (const auto& ch : go->children())
    if (auto s = Caption(ch.get()); !s.empty()) return s;
  return {};
}

struct Writer {
  UITreeView& view;
  void Line(const std::string& s) { view.text += "  " + s + "\n"; }

  void Walk(GameObject* go, bool panelRoot) {
    if (go->IsDestroying() || !go->activeSelf()) return;
    if (!panelRoot && Enabled<UIPanel>(go)) return;  // listed under its own panel
    if (Enabled<UIButton>(go)) {
      view.buttons.emplace_back(go);
      Line("(" + std::to_string(view.buttons.size()) + ") " + Caption(go));
      return;
    }
    if (auto* l = Enabled<UILabel>(go)) {
      const std::string s = Shown(*l);
      std::size_t start = 0;
      for (;;) {
        const std::size_t nl = s.find('\n', start);
        Line(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
    }
    if (auto* bar = Enabled<UIProgressBar>(go)) {
      constexpr int kCells = 20;
      const int filled = static_cast<int>(std::lround(bar->value() * kCells));
      const int percent = static_cast<int>(std::lround(bar->value() * 100));
      std::string pct = std::to_string(percent);
      Line("[" + std::string(filled, '#') + std::string(kCells - filled, '.') + "] " +
           std::string(3 - std::min<std::size_t>(3, pct.size()), ' ') + pct + "%");
    }
    for (const auto& ch : go->children()) Walk(ch.get(), false);
  }
};

}  // namespace

UITreeView UITreeView::Build() {
  std::vector<GameObject*> roots;
  for (Scene* s : World::Get().Scenes())
    if (s)
      for (const auto& r : s->roots()) roots.push_back(r.get());
  return Build(roots);
}

UITreeView UITreeView::Build(const std::vector<GameObject*>& roots) {
  std::vector<UIPanel*> panels;
  for (GameObject* r : roots)
    if (r) CollectPanels(r, panels);
  std::stable_sort(panels.begin(), panels.end(), [](UIPanel* a, UIPanel* b) { return a->depth < b->depth; });
  UITreeView view;
  Writer w{view};
  for (UIPanel* p : panels) {
    view.text += "[panel " + p->gameObject()->name() + " depth " + std::to_string(p->depth) + "]\n";
    w.Walk(p->gameObject(), true);
  }
  return view;
}

}  // namespace Platform
