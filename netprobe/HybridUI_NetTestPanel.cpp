/*
 * Drives a screen of network checks as a small state machine stepped by Update. Show creates the
 * panel from its template, and opening it loads the checks, then builds one cell per row from
 * them, so that order matters. Start sets TargetId to 0; Update sees TestId behind it, catches up
 * and starts that kind through its stateCall, and a finished check calls CheckNextTargetId to move
 * on. Results only set the shared _dirty flag, which Update turns into one redraw of the changed
 * rows.
 */
#include "netprobe/HybridUI_NetTestPanel.h"

#include <mutex>

#include "base/RuntimeData.h"
#include "netprobe/HybridNetTestUtility.h"
#include "netprobe/Hybrid_SSOTester.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UIToolkit.h"
#include "platform/ui/UIWidget.h"

namespace SorvaHybrid {

using Platform::GameObject;
using Platform::Handle;

Handle<HybridUI_NetTestPanel> HybridUI_NetTestPanel::_instance;
ENetTestPanelType HybridUI_NetTestPanel::openType = ENetTestPanelType::Hybrid;

namespace {

constexpr const char* kTemplateName = "HybridUI_NetTestPanel";
// What the engine appends to the name of a copy.
constexpr const char* kCopySuffix = "(Clone)";

void ShowObject(const Handle<GameObject>& go, bool active) {
  if (GameObject* g = go.Get()) g->SetActive(active);
}

template <class T>
void DestroyCell(const Handle<T>& cell) {
  if (T* c = cell.Get()) Platform::Object::Destroy(c->gameObject());
}

void SetLabel(const Handle<Platform::UILabel>& label, const char* text) {
  Platform::UILabel* l = label.Get();
  if (l && l->text() != text) l->SetText(text);
}

}  // namespace

void HybridUI_NetTestPanel::RegisterComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    Platform::UIToolkit::RegisterComponents();
    Platform::ComponentRegistry::Register<HybridUI_NetTestPanel>("HybridUI_NetTestPanel");
    Platform::ComponentRegistry::Register<HybridUI_NetTitleItem>("HybridUI_NetTitleItem");
    Platform::ComponentRegistry::Register<HybridUI_NetInfoItem>("HybridUI_NetInfoItem");
    Platform::UIMethods::Register<HybridUI_NetTestPanel>("OnClickBtnOpen", &HybridUI_NetTestPanel::OnClickBtnOpen);
    Platform::UIMethods::Register<HybridUI_NetTestPanel>("OnClickBtnStart", &HybridUI_NetTestPanel::OnClickBtnStart);
    Platform::UIMethods::Register<HybridUI_NetTestPanel>("OnClickBtnStop", &HybridUI_NetTestPanel::OnClickBtnStop);
    Platform::UIMethods::Register<HybridUI_NetTestPanel>("OnClickBtnClose", &HybridUI_NetTestPanel::OnClickBtnClose);
  });
}

// --- creation and destruction

void HybridUI_NetTestPanel::Show(ENetTestPanelType panelType) {
  openType = panelType;
  if (Shown()) return;  // the existing panel takes the type at its next opening
  RegisterComponents();
  auto bytes = Platform::Resources::LoadBytes(kTemplateName);
  if (!bytes) return;
  Handle<GameObject> copy = Platform::TemplateLoader::Instantiate(*bytes);
  if (!copy) return;
  copy->SetName(std::string(kTemplateName) + kCopySuffix);
  _instance = Handle<HybridUI_NetTestPanel>(copy->GetComponent<HybridUI_NetTestPanel>());
  // A copy without the panel component leaves _instance empty; it is destroyed here because
  // nothing could reach it later, and the next Show starts afresh.
  if (!Shown()) Platform::Object::Destroy(copy.Get());
}

void HybridUI_NetTestPanel::Hide() {
  if (HybridUI_NetTestPanel* panel = _instance.Get()) panel->DestroyPanel();
}

void HybridUI_NetTestPanel::DestroyPanel() {
  ClearData(true);
  ClearListItem();
  Platform::Object::Destroy(gameObject());
}

void HybridUI_NetTestPanel::Awake() {
  ShowObject(UIContent, false);
  ShowObject(UIBackGround, false);
  _dirty = std::make_shared<std::atomic<bool>>(false);
  // The hook outlives this panel (it stays installed until the next panel
  // wakes); once the panel is gone it finds no flag and does nothing.
  std::weak_ptr<std::atomic<bool>> flag = _dirty;
  TestStateInfoBase::SetUpdateGameUI([flag] {
    // The release store pairs with the acquiring exchange in Update, so row data written before
    // the hook fires is visible to the redraw it causes.
    if (auto f = flag.lock()) f->store(true, std::memory_order_release);
  });
  SetLabel(lblTip, HybridNetTestUtility::StrDefault);
  SetLabel(lblMain, HybridNetTestUtility::StrDefault);
}

void HybridUI_NetTestPanel::OnDestroy() {
  StopAllCoroutines();
  Hybrid_SSOTester::Clear();
  // Compared by id, so that the end of this panel leaves _instance alone when it already refers to
  // another one.
  if (_instance.id() == GetInstanceID()) _instance.Reset();
}

bool HybridUI_NetTestPanel::bPanelOpened() const {
  // The active flag of UIContent is the only record of being open: OnClickBtnOpen and ClearData
  // switch it, and a missing object reads as closed.
  GameObject* content = UIContent.Get();
  return content && content->activeSelf();
}

void HybridUI_NetTestPanel::SetDirty(bool dirty) {
  if (_dirty) _dirty->store(dirty, std::memory_order_release);
}

void HybridUI_NetTestPanel::RefreshGameUIByStateChange() { SetDirty(true); }

// --- opening

void HybridUI_NetTestPanel::OnClickBtnOpen(GameObject*) {
  // A second click on an open panel must not go on, as the steps below would throw away the
  // present cells and reset a running test.
  if (bPanelOpened()) return;
  // The content is shown before the cells are built because ResizePanel counts only cells active
  // in the hierarchy, and a hidden parent would make them count as inactive.
  ShowObject(UIContent, true);
  ShowObject(UIBackGround, true);
  ClearListItem();
  Default = true;
  Interrupt = false;
  LoadTestList();
  InitTestPanel();
  // With both ids at -1 the panel is idle: Update sees no gap between them and starts nothing, and
  // IsTesting is false.
  TestId = -1;
  TargetId = -1;
  RefreshBtnState();
  UpdateTestPanel();
}

void HybridUI_NetTestPanel::LoadTestList() {
  TestTypeList.clear();
  TestStateList.clear();
  const auto type = static_cast<int32_t>(openType);
  switch (openType) {
    case ENetTestPanelType::Hybrid:
      TestTypeList = {ENetTestType::NetWorkSSOTest, ENetTestType::DownloadResTest};
      break;
    case ENetTestPanelType::Initial:
    case ENetTestPanelType::Login:
      TestTypeList = {ENetTestType::NetWorkSSOTest, ENetTestType::DownloadResTest, ENetTestType::GameConnectTest};
      break;
  }
  // Routines start through a handle: a state call kept past the panel does
  // nothing.
  Handle<HybridUI_NetTestPanel> self(this);
  // Builds a stateCall from a member function. The info arrives as an argument instead of being
  // captured, since an info whose own stateCall held a shared_ptr to it would never be freed.
  auto call = [self](void (HybridUI_NetTestPanel::*start)(const std::shared_ptr<TestStateInfoBase>&)) {
    return [self, start](const std::shared_ptr<TestStateInfoBase>& info) {
      if (HybridUI_NetTestPanel* p = self.Get()) (p->*start)(info);
    };
  };

  NetTestStateGatherInfo sso;
  sso.curType = ENetTestType::NetWorkSSOTest;
  auto ssoInfo = std::make_shared<NetSSOTestInfo>(ENetTestType::NetWorkSSOTest,
                                                  SorvaBuild::RuntimeData::ServerSSOUrls(), "SSOTestPoint");
  ssoInfo->stateCall = call(&HybridUI_NetTestPanel::DoStartSSOTest);
  sso.AddStateInfo(ssoInfo);

  NetTestStateGatherInfo download;
  download.curType = ENetTestType::DownloadResTest;
  // May stay null when neither branch below applies; the slot is then stored without an info, and
  // InitTestPanel gives that kind a title but no rows.
  std::shared_ptr<DownloadTestInfo> downloadInfo;
  if (openType == ENetTestPanelType::Hybrid) {
    downloadInfo = std::make_shared<DownloadTestInfo>(ENetTestType::DownloadResTest,
                                                      HybridNetTestUtility::HybridCDNUrls(), "HybridUpdate", "/tester");
  } else if (type > 0) {
    downloadInfo = std::make_shared<DownloadTestInfo>(
        ENetTestType::DownloadResTest, HybridNetTestUtility::GetServerCDNUrls(), "AssetBundleUpdate", "/tester");
  }
  if (downloadInfo) {
    downloadInfo->stateCall = call(&HybridUI_NetTestPanel::DoStartDownloadResTest);
    download.AddStateInfo(downloadInfo);
  }

  NetTestStateGatherInfo game;
  game.curType = ENetTestType::GameConnectTest;
  if (type > 0) {
    auto gameInfo = std::make_shared<GameServerTestInfo>(ENetTestType::GameConnectTest,
                                                         HybridNetTestUtility::GetServerGameUrlList(), "GameServer");
    gameInfo->stateCall = call(&HybridUI_NetTestPanel::DoStartGameConnectTest);
    game.AddStateInfo(gameInfo);
  }

  // All three slots are stored whatever the open type, but TestTypeList alone decides what is
  // shown and run. In the Hybrid case the game slot exists and is never reached by Update, because
  // its kind is not in the list.
  TestStateList[ENetTestType::NetWorkSSOTest] = std::move(sso);
  TestStateList[ENetTestType::DownloadResTest] = std::move(download);
  TestStateList[ENetTestType::GameConnectTest] = std::move(game);
}

void HybridUI_NetTestPanel::InitTestPanel() {
  uiTitleList.clear();
  uiInfoDict.clear();
  for (size_t i = 0; i < TestTypeList.size(); ++i) {
    const ENetTestType kind = TestTypeList[i];
    HybridUI_NetTitleItem* original = itemTitle.Get();
    Platform::UIScrollView* view = scrollView.Get();
    if (original && view) {
      GameObject* copy = GameObject::Instantiate(original->gameObject(), view->gameObject());
      Platform::UITransformOf(copy).localScale = {1, 1, 1};
      if (auto* title = copy->GetComponent<HybridUI_NetTitleItem>()) {
        title->SetActive(true);
        // The gap separates a section from the rows of the one before it, so the first title has
        // none.
        title->ExtraHeight1 = i == 0 ? 0 : 11;
        title->ExtraHeight2 = 0;
        title->SetTitle(HybridNetTestUtility::GetNetTestTypeStr(kind));
        uiTitleList[kind] = Handle<HybridUI_NetTitleItem>(title);
      }
    }
    auto slot = TestStateList.find(kind);
    if (slot != TestStateList.end() && slot->second.GetCurStateInfo()) AddSubItem(slot->second.GetCurStateInfo());
  }
  // Positions and panel height both come from the cells and their extra heights, so these two
  // calls have to follow the loop that creates them.
  RefreshItemPosition();
  ResizePanel();
  SetDirty(true);
}

void HybridUI_NetTestPanel::AddSubItem(const std::shared_ptr<TestStateInfoBase>& info) {
  const ENetTestType kind = info->netTestType;
  // Rows left from an earlier fill go back to the pool first, so the new ones are appended from
  // index 0. UpdateTestPanel looks a cell up by its row index and relies on this order.
  ReleaseCellItemByType(kind);
  const size_t n = info->ItemCount();
  for (size_t i = 0; i < n; ++i) {
    HybridUI_NetInfoItem* cell = GetUIInfoItem();
    if (!cell) continue;
    cell->ExtraHeight1 = 0;
    cell->ExtraHeight2 = 0;
    cell->SetActive(true);
    cell->SetTestName(info->GetItemName(static_cast<int32_t>(i)));
    cell->SetTestState(HybridNetTestUtility::StrDefault);
    uiInfoDict[kind].emplace_back(cell);
  }
  // New cells show every row at the next redraw.
  info->MarkAllChanged();
}

HybridUI_NetInfoItem* HybridUI_NetTestPanel::GetUIInfoItem() {
  if (!uiInfoPool.empty()) {
    Handle<HybridUI_NetInfoItem> spare = uiInfoPool.back();
    uiInfoPool.pop_back();
    // A handle can still resolve to an object already marked for destruction, so that is checked
    // as well. One spare is tried per call; if it is unusable, a new copy is made below.
    if (HybridUI_NetInfoItem* cell = spare.Get(); cell && !cell->gameObject()->IsDestroying()) return cell;
  }
  HybridUI_NetInfoItem* original = itemInfo.Get();
  Platform::UIScrollView* view = scrollView.Get();
  if (!original || !view) return nullptr;
  GameObject* copy = GameObject::Instantiate(original->gameObject(), view->gameObject());
  Platform::UITransformOf(copy).localScale = {1, 1, 1};
  return copy->GetComponent<HybridUI_NetInfoItem>();
}

void HybridUI_NetTestPanel::ReleaseCellItemByType(ENetTestType kind) {
  auto it = uiInfoDict.find(kind);
  if (it == uiInfoDict.end()) return;
  for (auto& cell : it->second) {
    // Released cells are hidden rather than destroyed, which lets GetUIInfoItem hand them out
    // again and keeps ResizePanel from counting them.
    if (HybridUI_NetInfoItem* c = cell.Get()) c->SetActive(false);
    uiInfoPool.push_back(cell);
  }
  it->second.clear();
}

// --- layout (computed at opening only)

void HybridUI_NetTestPanel::RefreshItemPosition() {
  // y runs downwards from 0 in steps of cellHeight (40). With two kinds of 2 and 1 rows, the first
  // title is at 0 and its rows at -40 and -80; the second title drops by its gap of 11 from -120
  // to -131, and its row is at -171.
  float y = 0;
  for (ENetTestType kind : TestTypeList) {
    if (auto t = uiTitleList.find(kind); t != uiTitleList.end()) {
      if (HybridUI_NetTitleItem* title = t->second.Get()) {
        y -= static_cast<float>(title->ExtraHeight1);
        title->UpdateHeight(y);
        y -= cellHeight;
        y -= static_cast<float>(title->ExtraHeight2);
      }
    }
    if (auto rows = uiInfoDict.find(kind); rows != uiInfoDict.end()) {
      for (auto& cell : rows->second) {
        if (HybridUI_NetInfoItem* c = cell.Get()) {
          // The extra heights of a row are not applied here. AddSubItem sets them to 0, which
          // keeps this walk in step with the sum in ResizePanel, where they do count.
          c->UpdateHeight(y);
          y -= cellHeight;
        }
      }
    }
  }
}

void HybridUI_NetTestPanel::ResizePanel() {
  Platform::UIScrollView* view = scrollView.Get();
  GameObject* content = UIContent.Get();
  if (!view || !content) return;
  int total = 0;
  // Asking for the base class collects titles and rows alike. Two titles and three rows with one
  // gap of 11 give 5 * 40 + 11 = 211, so the widget becomes 511 high.
  for (HybridUI_NetCellBase* cell : view->gameObject()->GetComponentsInChildren<HybridUI_NetCellBase>()) {
    // Cells that ClearListItem has just marked may still be children of the view when the panel is
    // opened again; counting them would make it too tall. Hidden cells take no space either.
    if (!cell->gameObject()->activeInHierarchy() || cell->gameObject()->IsDestroying()) continue;
    total += cell->ExtraHeight1 + cell->ExtraHeight2 + static_cast<int>(cellHeight);
  }
  auto* widget = content->GetComponent<Platform::UIWidget>();
  if (!widget) return;
  widget->height = static_cast<float>(total + baseHeight);
  auto& t = Platform::UITransformOf(view->gameObject());
  // Only y changes. The halving is done on integers: a height of 511 gives 255 - 108 = 147.
  t.localPosition.y = static_cast<float>(static_cast<int>(widget->height) / 2 - scrollOffset);
}

// --- run states

void HybridUI_NetTestPanel::Update() {
  // TestId behind TargetId is the signal to start a kind. Start leaves them at -1 and 0, and this
  // step makes them 0 and 0; a finished check makes them 0 and 1, and the next frame starts kind
  // 1.
  if (TestId < TargetId) {
    // Caught up before the call, so that a kind is started once and IsTesting already holds while
    // its stateCall runs.
    TestId = TargetId;
    if (TargetId >= 0 && static_cast<size_t>(TargetId) < TestTypeList.size()) {
      auto slot = TestStateList.find(TestTypeList[static_cast<size_t>(TargetId)]);
      if (slot != TestStateList.end()) {
        // A copy of the pointer, not a reference into the slot: it keeps the info alive during the
        // call even if the call empties TestStateList.
        std::shared_ptr<TestStateInfoBase> info = slot->second.GetCurStateInfo();
        if (info && info->stateCall) info->stateCall(info);
      }
    }
    SetDirty(true);
  }
  // Reading and clearing in one atomic step means that a mark set by another thread during the
  // redraw is kept for the next frame instead of being wiped afterwards.
  if (_dirty && _dirty->exchange(false, std::memory_order_acq_rel)) {
    RefreshBtnState();
    UpdateTestPanel();
  }
  // The time limit of a download advances here, by frame time. Once it passes, CheckTimeCount ends
  // the download, and the waiting check routine takes the row as settled.
  if (dSupport) dSupport->CheckTimeCount(Platform::Time::deltaTime());
}

void HybridUI_NetTestPanel::OnClickBtnStart(GameObject*) {
  if (IsTesting()) return;
  // Tells a finished run from one never started, since both have TestId at -1; UpdateTestPanel
  // chooses the tip by it.
  Default = false;
  Interrupt = false;
  ResetTestData();
  TestId = -1;
  TargetId = 0;
  RefreshBtnState();
  UpdateTestPanel();
}

void HybridUI_NetTestPanel::ResetTestData() {
  for (auto& [kind, slot] : TestStateList) slot.ResetData();
}

// Called by a check routine when it is done. Raising TargetId alone leaves TestId behind, which
// makes Update start the next kind. With two kinds, TargetId goes 0, 1, then 2, which is past the
// end, so both ids return to -1 and the run is over. The second argument has no effect.
void HybridUI_NetTestPanel::CheckNextTargetId(bool bContinue, bool) {
  SetDirty(true);
  if (bContinue) {
    ++TargetId;
    if (TargetId < 0 || static_cast<size_t>(TargetId) >= TestTypeList.size()) {
      TargetId = -1;
      TestId = -1;
    }
  } else {
    TargetId = -1;
    TestId = -1;
  }
}

void HybridUI_NetTestPanel::OnClickBtnStop(GameObject*) {
  // Only TargetId is reset, which makes IsTesting false at once. TestId keeps its value because
  // the lines below need it to find the kind to interrupt.
  TargetId = -1;
  Interrupt = true;
  if (TestId >= 0 && static_cast<size_t>(TestId) < TestTypeList.size()) {
    auto slot = TestStateList.find(TestTypeList[static_cast<size_t>(TestId)]);
    if (slot != TestStateList.end()) slot->second.DoInterrupt();
  }
  // A check routine left running could still reach CheckNextTargetId and raise TargetId from -1 to
  // 0, which is a valid kind again.
  StopAllCoroutines();
  SetDirty(true);
}

void HybridUI_NetTestPanel::OnClickBtnClose(GameObject*) {
  // Routines stop before the data goes. A download check that went on would take the missing
  // dSupport as a settled address, mark the row failed and create a new record for the next one.
  StopAllCoroutines();
  ClearData(true);
  ClearListItem();
}

void HybridUI_NetTestPanel::ClearData(bool bClose) {
  TestId = -1;
  TargetId = -1;
  Hybrid_SSOTester::Clear();
  // Dropping the record also cancels a request still in flight, through the destructor of its
  // Request member.
  dSupport.reset();
  if (bClose) {
    ShowObject(UIContent, false);
    ShowObject(UIBackGround, false);
    TestTypeList.clear();
    TestStateList.clear();
  }
}

void HybridUI_NetTestPanel::ClearListItem() {
  // A row cell is held either by uiInfoDict or by uiInfoPool, because releasing moves it across,
  // so both are walked to reach every row. Spare cells do not survive into the next opening.
  for (auto& [kind, title] : uiTitleList) DestroyCell(title);
  for (auto& [kind, cells] : uiInfoDict)
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) DestroyCell(*it);
  for (auto& cell : uiInfoPool) DestroyCell(cell);
  uiInfoPool.clear();
  uiTitleList.clear();
  uiInfoDict.clear();
}

// --- redraw

void HybridUI_NetTestPanel::RefreshBtnState() {
  const bool testing = IsTesting();
  if (Platform::UIButton* start = btnStart.Get()) start->gameObject()->SetActive(!testing);
  if (Platform::UIButton* stop = btnStop.Get()) stop->gameObject()->SetActive(testing);
}

void HybridUI_NetTestPanel::UpdateTestPanel() {
  for (ENetTestType kind : TestTypeList) {
    auto slot = TestStateList.find(kind);
    auto cells = uiInfoDict.find(kind);
    // A kind without rows may have no entry in uiInfoDict, as AddSubItem creates it with the first
    // cell.
    if (slot == TestStateList.end() || cells == uiInfoDict.end()) continue;
    const std::shared_ptr<TestStateInfoBase>& info = slot->second.GetCurStateInfo();
    if (!info) continue;
    // Only rows that changed since the last redraw are touched, so a frame
    // costs what changed, not what the list holds.
    info->DrainChangedRows([&](int32_t index, const TestStateItem& row) {
      // Rows can outnumber cells when a cell could not be created. The cast also turns a negative
      // index into a huge one, which this test rejects.
      if (static_cast<size_t>(index) >= cells->second.size()) return;
      HybridUI_NetInfoItem* cell = cells->second[static_cast<size_t>(index)].Get();
      if (!cell) return;
      cell->SetTestName(row.Name);
      row.GetStateStr(_scratch);
      cell->SetTestState(_scratch);
    });
  }
  // The order of the tests matters. After a Stop, TestId may still be 0 or more, so Interrupt is
  // asked before the finished case, and an idle panel counts as finished only when Default is
  // false, that is, once a run has been started.
  const char* tip = HybridNetTestUtility::StrDefault;
  if (IsTesting())
    tip = HybridNetTestUtility::StrTesting;
  else if (Interrupt)
    tip = HybridNetTestUtility::StrInterrupt;
  else if (TestId < 0 && !Default)
    tip = HybridNetTestUtility::StrFinish;
  SetLabel(lblTip, tip);
}

// --- template fields

void HybridUI_NetTestPanel::RemapReferences(const Platform::Remapper& r) {
  // A new reference field of the panel needs an entry both here and in Deserialize.
  r(UIContent);
  r(UIBackGround);
  r(lblMain);
  r(lblTip);
  r(btnOpen);
  r(btnClose);
  r(btnStart);
  r(btnStop);
  r(scrollView);
  r(itemTitle);
  r(itemInfo);
}

void HybridUI_NetTestPanel::Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) {
  using Platform::UIFields::ReadRef;
  // The strings are the field names looked up in the template data, so renaming a member must
  // leave its string as it is.
  ReadRef(fields, "UIContent", UIContent, ctx);
  ReadRef(fields, "UIBackGround", UIBackGround, ctx);
  ReadRef(fields, "lblMain", lblMain, ctx);
  ReadRef(fields, "lblTip", lblTip, ctx);
  ReadRef(fields, "btnOpen", btnOpen, ctx);
  ReadRef(fields, "btnClose", btnClose, ctx);
  ReadRef(fields, "btnStart", btnStart, ctx);
  ReadRef(fields, "btnStop", btnStop, ctx);
  ReadRef(fields, "scrollView", scrollView, ctx);
  ReadRef(fields, "itemTitle", itemTitle, ctx);
  ReadRef(fields, "itemInfo", itemInfo, ctx);
}

}  // namespace SorvaHybrid
