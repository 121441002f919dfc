#pragma once
// The network diagnostics screen: a panel built from the built-in template
// "HybridUI_NetTestPanel". Folded, it shows only its open button; opened, one
// titled section per kind of check with a row per tested address. Start runs
// the kinds one after another (SSO servers, content-delivery probe file, game
// servers), Stop interrupts, Close folds the panel back. Results are only
// shown, never stored or sent.
//
// All panel code runs on the main thread. Results reach the info objects from
// other threads and only mark the panel for a redraw; callbacks that outlive
// the panel (redraw hook, tester reports, download completions, the hot
// side's game-server reports) hold weak references and read as gone.
//
// HybridUI_NetTestPanel.cpp: creation, layout, opening, run states, redraw.
// HybridUI_NetTestPanelChecks.cpp: the check routine of each kind.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "netprobe/HybridUI_NetCellBase.h"
#include "netprobe/TestStateInfoBase.h"
#include "platform/engine/Object.h"
#include "platform/net/WebClient.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace SorvaHybrid {

class HybridUI_NetTestPanel : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridUI_NetTestPanel)

  // The download under test; one per opening, reused for every address.
  struct DownloadSupport {
    bool downloading = false;
    bool downloadSuccess = false;
    std::string markStrUrl;
    float checkTime = 4.0f;
    float CurTime = 0;
    std::string ResultString;
    // Ticks of 100 ns on a monotonic clock (-1: unset), so a wall-clock step
    // never bends an elapsed time.
    double timestampStart = -1;
    double timestampComplete = -1;
    // Which request a completion belongs to: a new token per request, so two
    // requests of the same address are never mistaken for each other.
    uint64_t requestToken = 0;
    // The request under test, kept so that the time limit, the next address
    // or dropping this record stops it: a body that never ends must not go
    // on arriving in the background. A copy of the record owns no request.
    struct Request {
      std::unique_ptr<Platform::WebClient> client;
      Request() = default;
      Request(const Request&) {}
      Request& operator=(const Request&) {
        Stop();
        return *this;
      }
      ~Request() { Stop(); }
      void Stop();
    } request;

    explicit DownloadSupport(std::string address) { SetNewUrl(std::move(address)); }
    void SetNewUrl(std::string address) {
      markStrUrl = std::move(address);
      Reset();
    }
    void Reset();
    void CheckTimeCount(double deltaTime);
    double GetDownloadTime() const;
  };

  static constexpr int baseHeight = 300;
  static constexpr int scrollOffset = 108;
  static constexpr float cellHeight = 40.0f;

  // Set in the template.
  Platform::Handle<Platform::GameObject> UIContent;
  Platform::Handle<Platform::GameObject> UIBackGround;
  Platform::Handle<Platform::UILabel> lblMain;
  Platform::Handle<Platform::UILabel> lblTip;
  Platform::Handle<Platform::UIButton> btnOpen, btnClose, btnStart, btnStop;
  Platform::Handle<Platform::UIScrollView> scrollView;
  Platform::Handle<HybridUI_NetTitleItem> itemTitle;
  Platform::Handle<HybridUI_NetInfoItem> itemInfo;

  // Cells.
  std::map<ENetTestType, Platform::Handle<HybridUI_NetTitleItem>> uiTitleList;
  std::map<ENetTestType, std::vector<Platform::Handle<HybridUI_NetInfoItem>>> uiInfoDict;
  std::vector<Platform::Handle<HybridUI_NetInfoItem>> uiInfoPool;

  // The kinds of the current opening, in run order, and each kind's slot.
  std::vector<ENetTestType> TestTypeList;
  std::map<ENetTestType, NetTestStateGatherInfo> TestStateList;
  int32_t TestId = -1;
  int32_t TargetId = 0;
  bool Default = true;
  bool Interrupt = false;
  std::optional<DownloadSupport> dSupport;


  static Platform::Handle<HybridUI_NetTestPanel> Instance() { return _instance; }
  static ENetTestPanelType openType;
  static bool Shown() { return static_cast<bool>(_instance); }
  // Registers the screen's component types and click handlers (idempotent);
  // Show does it, tests that build templates in code call it first.
  static void RegisterComponents();
  static void Show(ENetTestPanelType panelType);
  static void Hide();

  bool bPanelOpened() const;
  bool IsTesting() const { return TargetId >= 0 && TestId == TargetId; }
  bool Finished() const { return !Default && !Interrupt && TestId < 0; }
  bool bDirty() const { return _dirty && _dirty->load(std::memory_order_acquire); }

  void OnClickBtnOpen(Platform::GameObject* sender = nullptr);
  void OnClickBtnStart(Platform::GameObject* sender = nullptr);
  void OnClickBtnStop(Platform::GameObject* sender = nullptr);
  void OnClickBtnClose(Platform::GameObject* sender = nullptr);
  void CheckNextTargetId(bool bContinue, bool bNextType);
  void RefreshGameUIByStateChange();

  void DoStartSSOTest(const std::shared_ptr<TestStateInfoBase>& info);
  void DoStartDownloadResTest(const std::shared_ptr<TestStateInfoBase>& info);
  void DoStartGameConnectTest(const std::shared_ptr<TestStateInfoBase>& info);
  // Completion of the download check's request <requestToken>.
  void wc_complateStringDownload(uint64_t requestToken, const Platform::DownloadCompletedEventArgs& completion);

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class HybridUI_NetTestPanelTest;
  friend struct HybridUI_NetTestPanelBench;

  void LoadTestList();
  void InitTestPanel();
  void AddSubItem(const std::shared_ptr<TestStateInfoBase>& info);
  HybridUI_NetInfoItem* GetUIInfoItem();
  void ReleaseCellItemByType(ENetTestType kind);
  void RefreshItemPosition();
  void ResizePanel();
  void ResetTestData();
  void ClearData(bool bClose);
  void ClearListItem();
  void DestroyPanel();
  void RefreshBtnState();
  void UpdateTestPanel();
  void SetDirty(bool dirty);

  Platform::Routine StartSSOTest(std::shared_ptr<NetSSOTestInfo> info);
  Platform::Routine StartDownloadResTest(std::shared_ptr<DownloadTestInfo> info);
  Platform::Routine StartGameConnectRPCTest(std::shared_ptr<GameServerTestInfo> info);
  // Starts the request of dSupport; false when it could not start at all.
  bool BeginDownload(const std::string& address);

  static Platform::Handle<HybridUI_NetTestPanel> _instance;
  // Shared with the redraw hook, which may run on any thread and after the
  // panel is gone.
  std::shared_ptr<std::atomic<bool>> _dirty;
  std::string _scratch;  // redraw buffer
};

}  // namespace SorvaHybrid
