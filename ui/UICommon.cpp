/*
 * Builds message boxes and toasts from templates and keeps the open boxes in a stack. A box is
 * instantiated, checked and filled first and joins the stack only when complete, so a rejected one
 * takes no slot. The stack's size sets the z offset and camera depth of the next box, so adding
 * and removing both end by recomputing them. Toasts stay outside the stack.
 */
#include "ui/UICommon.h"

#include "bridge/GlobalBridge.h"
#include "platform/render/Camera.h"
#include "platform/render/Transform.h"
#include "platform/ui/UIWidget.h"
#include "ui/DialogAssets.h"
#include "ui/DialogSettings.h"
#include "ui/NetworkLogShow.h"
#include "ui/PreserveMessageBox.h"
#include "ui/ToastUI.h"

namespace SorvaHot {

glm::vec3 UICommon::LeftButtonPosition{-180, -121, 0};
glm::vec3 UICommon::RightButtonPosition{180, -121, 0};
glm::vec3 UICommon::CenterButtonPosition{0, -121, 0};
glm::vec3 UICommon::PreserveLeftButtonPosition{-180, 0, 0};
glm::vec3 UICommon::PreserveRightButtonPosition{180, 0, 0};
glm::vec3 UICommon::PreserveCenterButtonPosition{0, 0, 0};
// Bottom box first. An entry whose box was destroyed elsewhere keeps its place with an empty
// handle, so readers must test each one.
std::vector<Platform::Handle<MessageBox>> UICommon::messageBoxStack;
int UICommon::MessageBoxStartZ = 0;
int UICommon::MessageBoxMargin = 200;
int UICommon::MessageBoxStartDepth = 10;
// This and the depth below are the slot of the next box; their initial values match an empty
// stack.
int UICommon::currentMessageBoxZ = 0;
int UICommon::currentMessageBoxCameraDepth = 10;

namespace {

void SetLocalPosition(MessageBoxButton* button, glm::vec3 at) {
  Platform::UITransformOf(button->gameObject()).localPosition = at;
}

void ShowObject(Platform::Component* c) { c->gameObject()->SetActive(true); }

// The viewer is looked up when clicked, so a box outlives a viewer's destruction.
void ShowNetworkLogUnlessShown(MessageBox*) {
  if (!NetworkLogShow::Shown()) NetworkLogShow::Show();
}

// Spaces in a link become "%20"; everything else is left as written.
std::string EscapeSpaces(const std::string& link) {
  std::string out;
  for (char c : link) {
    if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Sets up what both kinds of box share. It checks the needed parts before changing any; on failure
// it rejects the box and returns false, and the caller must not use the box after that.
bool UICommon::Fill(MessageBox* box, const Positions& at, const std::string& title, const std::string& button1Text,
                    Callback<MessageBox*> callBack1, const std::optional<std::string>& button2Text,
                    Callback<MessageBox*> callBack2, int timeDuration, bool showContactOfficial, bool showNetworkLog) {
  // The first missing part is the one reported. The second button and the two extra buttons are
  // required only when asked for, so a template without them can still serve a plain one-button
  // box.
  const char* missing = !box->titleLabel                            ? "titleLabel"
                        : !box->button1                             ? "button1"
                        : button2Text && !box->button2              ? "button2"
                        : showContactOfficial && !box->officalButton ? "officalButton"
                        : showNetworkLog && !box->networkButton     ? "networkButton"
                                                                    : nullptr;
  if (missing) {
    DialogAssets::Reject(box->gameObject(), box->gameObject()->name(), std::string("it has no ") + missing);
    return false;
  }
  box->titleLabel->SetText(title);
  box->button1->SetData(button1Text, std::move(callBack1));
  if (button2Text) {
    box->button2->SetData(*button2Text, std::move(callBack2));
    SetLocalPosition(box->button1.Get(), at.left);
    SetLocalPosition(box->button2.Get(), at.right);
  } else {
    SetLocalPosition(box->button1.Get(), at.center);
    if (auto* b2 = box->button2.Get()) b2->gameObject()->SetActive(false);
  }
  if (showContactOfficial) {
    ShowObject(box->officalButton.Get());
    box->InitAIHelp();
    // The callback holds a handle, not the raw pointer, so a click handled after the box is gone
    // does nothing.
    Platform::Handle<MessageBox> self(box);
    box->officalButton->SetData(GlobalBridge::LocalizationManager_GetString("Contact_Official"), [self](MessageBox*) {
      if (auto* b = self.Get()) b->OpenAIHelp();
    });
  }
  if (showNetworkLog) {
    ShowObject(box->networkButton.Get());
    box->networkButton->SetData(GlobalBridge::LocalizationManager_GetString("Network_Detection"), &ShowNetworkLogUnlessShown);
  }
  // Zero or a negative duration leaves timeLeft as it was.
  if (timeDuration > 0) box->timeLeft = timeDuration;
  return true;
}

Platform::Handle<MessageBox> UICommon::ShowMessageBox(const std::string& title, const std::string& button1Text,
                                                      Callback<MessageBox*> callBack1,
                                                      const std::optional<std::string>& button2Text,
                                                      Callback<MessageBox*> callBack2, int timeDuration,
                                                      bool showContactOfficial, bool showNetworkLog) {
  auto tmpl = DialogAssets::LoadTemplate("MessageBox", false);
  MessageBox* box = DialogAssets::InstantiateWith<MessageBox>(tmpl, "MessageBox");
  if (!box) return {};
  if (!Fill(box, {LeftButtonPosition, RightButtonPosition, CenterButtonPosition}, title, button1Text, std::move(callBack1),
            button2Text, std::move(callBack2), timeDuration, showContactOfficial, showNetworkLog))
    return {};
  AddMessageBox(box);
  return Platform::Handle<MessageBox>(box);
}

Platform::Handle<MessageBox> UICommon::ShowPreserveMessageBox(
    const std::string& title, const std::optional<std::vector<std::string>>& linkList, const std::string& button1Text,
    Callback<MessageBox*> callBack1, const std::string& tip, const std::optional<std::string>& button2Text,
    Callback<MessageBox*> callBack2, int timeDuration, bool showAIHelpBtn, bool showContactOfficial, bool showNetworkLog) {
  auto tmpl = DialogAssets::LoadTemplate("PreserveMessageBox", false);
  // Without the template a plain box takes over; the links, the tip and the AI help icon are
  // dropped.
  if (!tmpl)
    return ShowMessageBox(title, button1Text, std::move(callBack1), button2Text, std::move(callBack2), timeDuration,
                          showContactOfficial, showNetworkLog);
  auto* box = DialogAssets::InstantiateWith<PreserveMessageBox>(tmpl, "PreserveMessageBox");
  if (!box) return {};
  if (!box->tipLabel || !box->iconGrid) {
    DialogAssets::Reject(box->gameObject(), "PreserveMessageBox", "it has no tipLabel or iconGrid");
    return {};
  }
  if (!Fill(box, {PreserveLeftButtonPosition, PreserveRightButtonPosition, PreserveCenterButtonPosition}, title, button1Text,
            std::move(callBack1), button2Text, std::move(callBack2), timeDuration, showContactOfficial, showNetworkLog))
    return {};
  box->SetTipText(tip);
  // Clears children that came with the template, so the grid lays out only the icons added below.
  RemoveGridChildren(box->iconGrid.Get());
  if (linkList) {
    const auto& links = *linkList;
    // The list alternates icon name and link: five strings give two icons, and the odd last one is
    // ignored. Comparing i + 1 with the size also copes with an empty list, where size - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < links.size(); i += 2) {
      const std::string url = EscapeSpaces(links[i + 1]);
      box->AddIconBtnToGrid(links[i], [url](MessageBox*) { DialogSettings::OpenLink(url); }, "");
    }
  }
  if (showAIHelpBtn) {
    box->InitAIHelp();
    Platform::Handle<MessageBox> self(box);
    box->AddIconBtnToGrid("logo_aihelp", [self](MessageBox*) {
      if (auto* b = self.Get()) b->OpenAIHelp();
    }, "");
  }
  box->iconGrid->Reposition();
  AddMessageBox(box);
  return Platform::Handle<MessageBox>(box);
}

void UICommon::ShowToast(const std::string& message) {
  auto* toast = DialogAssets::InstantiateWith<ToastUI>(DialogAssets::LoadTemplate("ToastUI"), "ToastUI");
  if (!toast) return;
  if (!toast->label) {
    DialogAssets::Reject(toast->gameObject(), "ToastUI", "it has no label");
    return;
  }
  toast->label->SetText(message);
}

void UICommon::AddMessageBox(MessageBox* box) {
  if (!box) return;
  Platform::GameObject* go = box->gameObject();
  // Uses the slot computed before this box is counted: the first box gets z 0 and depth 10, the
  // second 200 and 11.
  Platform::UITransformOf(go).localPosition = {0, 0, static_cast<float>(currentMessageBoxZ)};
  // Only the first camera that is active in the hierarchy gets the depth.
  for (Platform::Camera* cam : go->GetComponentsInChildren<Platform::Camera>()) {
    if (!cam->gameObject()->activeInHierarchy()) continue;
    cam->SetDepth(static_cast<float>(currentMessageBoxCameraDepth));
    break;
  }
  messageBoxStack.emplace_back(box);
  RecomputeSlots();
  // Off and on again, so the box's widgets and its Start see it freshly placed.
  go->SetActive(false);
  go->SetActive(true);
}

// Takes the box off the stack and destroys those above it; the box itself is not destroyed here.
// With A, B and C stacked, removing B destroys C and leaves A, and the next box gets z 200 and
// depth 11. Null, or a box not on the stack, removes nothing.
void UICommon::RemoveMessageBox(MessageBox* box) {
  const Platform::ObjectId id = box ? box->GetInstanceID() : 0;
  for (size_t i = 0; id && i < messageBoxStack.size(); ++i) {
    if (messageBoxStack[i].id() != id) continue;
    // Copied before the resize discards them. They are destroyed only once the stack is short, so
    // a removal set off by a destruction finds no entry for them.
    std::vector<Platform::Handle<MessageBox>> above(messageBoxStack.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                    messageBoxStack.end());
    messageBoxStack.resize(i);
    for (auto& h : above)
      if (auto* b = h.Get()) Platform::Object::Destroy(b->gameObject());
    break;
  }
  RecomputeSlots();
}

void UICommon::RecomputeSlots() {
  const int size = static_cast<int>(messageBoxStack.size());
  currentMessageBoxZ = size * MessageBoxMargin;
  currentMessageBoxCameraDepth = MessageBoxStartDepth + size;
}

void UICommon::AddToParent(Platform::GameObject* child, Platform::GameObject* parent, bool notReset) {
  if (!child) return;
  child->SetParent(parent);
  Platform::Transform& t = Platform::UITransformOf(child);
  // Set after the reparenting, since these values are relative to the parent. Scale becomes 1 even
  // with notReset, which keeps only position and rotation. The quaternion takes w first, so 1, 0,
  // 0, 0 means no rotation.
  t.localScale = glm::vec3(1);
  if (!notReset) {
    t.localPosition = glm::vec3(0);
    t.localRotation = glm::quat(1, 0, 0, 0);
  }
}

void UICommon::RemoveGridChildren(Platform::UIGrid* grid) {
  if (!grid) return;
  for (Platform::GameObject* child : grid->GetChildList()) Platform::Object::Destroy(child);
  // Detaching changes the child list, so the loop walks a copy made of handles. Children that
  // GetChildList leaves out are detached too, though not destroyed.
  std::vector<Platform::Handle<Platform::GameObject>> all;
  for (auto& c : grid->gameObject()->children()) all.emplace_back(c.get());
  for (auto& h : all)
    if (auto* c = h.Get()) c->SetParent(nullptr);
}

void UICommon::SetObjectLayer(Platform::GameObject* obj, int layer) {
  // An object already on the layer ends the descent, so its children keep the layers they have.
  if (!obj || obj->layer() == layer) return;
  obj->SetLayer(layer);
  std::vector<Platform::Handle<Platform::GameObject>> children;
  for (auto& c : obj->children()) children.emplace_back(c.get());
  for (auto& h : children)
    if (auto* c = h.Get()) SetObjectLayer(c, layer);
}

}  // namespace SorvaHot
