/*
 * Collects the enabled panels under a set of roots, sorts them by depth and writes each one's
 * subtree as text lines. The walk stops at a nested panel, which gets its own section, and at an
 * input, toggle or button, whose labels serve as its caption. Text and control list grow together
 * in one view, so a control's printed number is its index in the list plus one. The text is a
 * snapshot and has to be built again after the UI changes.
 */
#include "platform/ui/UITreeView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UIInput.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIMarkup.h"
#include "platform/ui/UIToggle.h"

namespace Platform {
namespace {

template <class T>
T* Enabled(const GameObject* go) {
  auto* c = go->GetComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

// Goes on into the children of a panel, so nested panels are collected too, parents first. An
// inactive object or one being destroyed drops its whole subtree, a disabled panel only itself.
void CollectPanels(GameObject* go, std::vector<UIPanel*>& out) {
  if (go->IsDestroying() || !go->activeSelf()) return;
  if (auto* p = Enabled<UIPanel>(go)) out.push_back(p);
  for (const auto& ch : go->children()) CollectPanels(ch.get(), out);
}

std::string Shown(UILabel& label) { return UIMarkup::Strip(label.processedText()); }

// The caption of a control: its first enabled label with text, on one line.
std::string Caption(GameObject* go) {
  if (go->IsDestroying() || !go->activeSelf()) return {};
  if (auto* l = Enabled<UILabel>(go)) {
    std::string s = Shown(*l);
    std::replace(s.begin(), s.end(), '\n', ' ');
    if (!s.empty()) return s;
  }
  for (const auto& ch : go->children())
    if (auto s = Caption(ch.get()); !s.empty()) return s;
  return {};
}

// An input's caption: the text of its other label (its placeholder), also
// while the placeholder is hidden because something was typed.
std::string Placeholder(GameObject* go, const UILabel* valueLabel) {
  // Unlike Caption, this does not test activeSelf, so a placeholder whose object is switched off
  // is still found. The value label is skipped by address, so the typed text in it is not taken
  // for the caption.
  if (go->IsDestroying()) return {};
  auto* l = go->GetComponent<UILabel>();
  if (l && l != valueLabel && l->enabled()) {
    std::string s = Shown(*l);
    std::replace(s.begin(), s.end(), '\n', ' ');
    if (!s.empty()) return s;
  }
  for (const auto& ch : go->children())
    if (auto s = Placeholder(ch.get(), valueLabel); !s.empty()) return s;
  return {};
}

// A click reaches only an object whose box collider is enabled.
bool TakesClicks(GameObject* go) {
  auto* c = go->GetComponent<UIBoxCollider>();
  return c && c->enabled();
}

struct Writer {
  UITreeView& view;
  const UITreeView::Describe& describe;
  void Line(const std::string& s) { view.text += "  " + s + "\n"; }
  void Numbered(GameObject* go, UITreeView::Kind kind, const std::string& caption, const std::string& shown) {
    // Added before the line is written, so the list's size is already the new control's number,
    // starting with 1.
    view.controls.push_back({Handle<GameObject>(go), kind, caption});
    Line("(" + std::to_string(view.controls.size()) + ") " + shown);
  }

  void Walk(GameObject* go, bool panelRoot) {
    if (go->IsDestroying() || !go->activeSelf()) return;
    if (!panelRoot && Enabled<UIPanel>(go)) return;  // listed under its own panel
    // The order of these checks decides how an object with several controls is listed: input, then
    // toggle, then button. Each returns, so the labels inside a control do not appear again as
    // lines.
    if (auto* input = Enabled<UIInput>(go)) {
      std::string caption = Placeholder(go, input->label.Get());
      if (caption.empty()) caption = "text";
      const std::string value = input->value().empty() ? "(empty)" : input->value();
      if (TakesClicks(go))
        Numbered(go, UITreeView::Kind::Input, caption, caption + ": " + value);
      else
        Line("(-) " + caption + ": " + value);
      return;
    }
    if (auto* toggle = Enabled<UIToggle>(go)) {
      const std::string caption = Caption(go);
      const std::string shown = std::string(toggle->value() ? "[x] " : "[ ] ") + caption;
      if (TakesClicks(go))
        Numbered(go, UITreeView::Kind::Toggle, caption, shown);
      else
        Line("(-) " + shown);
      return;
    }
    if (auto* button = Enabled<UIButton>(go)) {
      std::string caption = Caption(go);
      if (caption.empty() && describe) caption = describe(go);
      // isEnabled is the button's own flag, apart from the component's enabled(), which was tested
      // above. A button with isEnabled off is still listed, but without a number.
      if (TakesClicks(go) && button->isEnabled)
        Numbered(go, UITreeView::Kind::Button, caption, caption);
      else
        Line("(-) " + caption);
      return;
    }
    if (auto* l = Enabled<UILabel>(go)) {
      const std::string s = Shown(*l);
      std::size_t start = 0;
      // A text with one line break gives two lines. An empty text still gives one blank line, as
      // the exit test comes after the first write.
      for (;;) {
        const std::size_t nl = s.find('\n', start);
        Line(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
    }
    if (auto* bar = Enabled<UIProgressBar>(go)) {
      constexpr int kCells = 20;
      // A value of 0.25 gives 5 filled cells and 15 dots. It must lie in 0..1, since both counts
      // are used as string lengths.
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

UITreeView UITreeView::Build(const Describe& describe) {
  std::vector<GameObject*> roots;
  for (Scene* s : World::Get().Scenes())
    if (s)
      for (const auto& r : s->roots()) roots.push_back(r.get());
  return Build(roots, describe);
}

UITreeView UITreeView::Build(const std::vector<GameObject*>& roots, const Describe& describe) {
  std::vector<UIPanel*> panels;
  for (GameObject* r : roots)
    if (r) CollectPanels(r, panels);
  // Stable, so panels of equal depth stay in tree order.
  std::stable_sort(panels.begin(), panels.end(), [](UIPanel* a, UIPanel* b) { return a->depth < b->depth; });
  UITreeView view;
  Writer w{view, describe};
  for (UIPanel* p : panels) {
    view.text += "[panel " + p->gameObject()->name() + " depth " + std::to_string(p->depth) + "]\n";
    w.Walk(p->gameObject(), true);
  }
  return view;
}

}  // namespace Platform
