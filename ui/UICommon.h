#pragma once
// The game's common dialogs: stacked modal message boxes (each later box
// further along the depth axis and drawn by a deeper camera), the preserve
// box with link icons, toasts, and three object helpers used elsewhere.
// Closing a box closes every box opened after it. Templates come from the
// bundle manager hook; without one nothing is shown. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "base/Callbacks.h"
#include "platform/engine/Object.h"
#include "platform/ui/UIGrid.h"
#include "ui/MessageBox.h"

namespace SorvaHot {

class UICommon {
 public:
  UICommon() = delete;

  static glm::vec3 LeftButtonPosition;
  static glm::vec3 RightButtonPosition;
  static glm::vec3 CenterButtonPosition;
  static glm::vec3 PreserveLeftButtonPosition;
  static glm::vec3 PreserveRightButtonPosition;
  static glm::vec3 PreserveCenterButtonPosition;
  // Open boxes, oldest first; an entry whose box was destroyed some other
  // way keeps its slot until a box below it closes.
  static std::vector<Platform::Handle<MessageBox>> messageBoxStack;
  static int MessageBoxStartZ;
  static int MessageBoxMargin;
  static int MessageBoxStartDepth;
  static int currentMessageBoxZ;
  static int currentMessageBoxCameraDepth;

  // Template "MessageBox"; an empty handle when there is none. A second
  // button text (the empty text included) gives two buttons.
  static Platform::Handle<MessageBox> ShowMessageBox(const std::string& title, const std::string& button1Text,
                                                     Callback<MessageBox*> callBack1,
                                                     const std::optional<std::string>& button2Text = std::nullopt,
                                                     Callback<MessageBox*> callBack2 = {}, int timeDuration = 0,
                                                     bool showContactOfficial = false, bool showNetworkLog = false);
  // Template "PreserveMessageBox", else the plain box. linkList holds pairs
  // (sprite name, link); each icon opens its link.
  static Platform::Handle<MessageBox> ShowPreserveMessageBox(
      const std::string& title, const std::optional<std::vector<std::string>>& linkList, const std::string& button1Text,
      Callback<MessageBox*> callBack1, const std::string& tip = "", const std::optional<std::string>& button2Text = std::nullopt,
      Callback<MessageBox*> callBack2 = {}, int timeDuration = 0, bool showAIHelpBtn = true, bool showContactOfficial = false,
      bool showNetworkLog = false);
  static void ShowToast(const std::string& message);

  static void AddMessageBox(MessageBox* box);
  static void RemoveMessageBox(MessageBox* box);

  // Makes child a child of parent with unit scale; unless notReset, also at
  // the origin with no rotation.
  static void AddToParent(Platform::GameObject* child, Platform::GameObject* parent, bool notReset = false);
  // Destroys every child the grid lists, then detaches all its children.
  static void RemoveGridChildren(Platform::UIGrid* grid);
  // Sets the layer on the tree; a subtree already on it is left alone.
  static void SetObjectLayer(Platform::GameObject* obj, int layer);
  static void ShowContactOffical() {}

 private:
  struct Positions {
    glm::vec3 left, right, center;
  };
  // Steps shared by both boxes: texts, buttons, support and log buttons,
  // countdown. False (the copy destroyed) when the template lacks a piece
  // the call needs.
  static bool Fill(MessageBox* box, const Positions& at, const std::string& title, const std::string& button1Text,
                   Callback<MessageBox*> callBack1, const std::optional<std::string>& button2Text,
                   Callback<MessageBox*> callBack2, int timeDuration, bool showContactOfficial, bool showNetworkLog);
  static void RecomputeSlots();
};

}  // namespace SorvaHot
