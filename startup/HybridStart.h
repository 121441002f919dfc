#pragma once
// The start scene's driver: waits for a network, probes and asks the SSO
// servers, checks the local copy of the hot-update data, brings it up to the
// content-delivery version by patch or full download, loads the code it
// holds, and hands over to the scene changer. Every failing step runs in the
// retry-cycle driver; between failed cycles the failure box shows the step's
// code and queues one error report. While enabled it publishes the
// process-wide ask-the-user hook HybridChoose, and it is the hook registry's
// camera manager for the start scene.
//
// One header, one .cpp per stage: HybridStart.cpp (lifecycle, routine,
// boxes, cameras), HybridStartSSO.cpp, HybridStartLocal.cpp,
// HybridStartUpdate.cpp, HybridStartLoad.cpp. Main thread only.
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/Managers.h"
#include "hotupdate/HybridDataReader.h"
#include "hotupdate/HybridManifest.h"
#include "hotupdate/WaitUntilSuccess.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIGrid.h"
#include "startup/HybridUI_MessageBox.h"

namespace SorvaHybrid {

class HybridStart : public Platform::MonoBehaviour, public SorvaHot::ICameraManager {
 public:
  SORVA_COMPONENT(HybridStart)

  // The answer callback takes finishOrNot: false = try again, true = stop.
  using Answer = std::function<void(bool)>;
  using HybridChooseHook = std::function<void(const std::string& userID, const std::string& error, Answer callback)>;

  // The reply of "ssoGetCBundleUrl" and "ssoFindHarmonyAccount": members by
  // exact name; absent keys and values of another type keep the default.
  struct RespondObject {
    int32_t action = 0;
    bool succ = false;
    int32_t err = 0;
    int32_t err_t = 0;
    // Entries as the server sent them; a JSON null entry reads as none.
    std::optional<std::vector<std::optional<std::string>>> bd_url_list;
    bool dma = false;
    bool is_enc = false;
    int32_t vn_it = 0;
    int32_t l_bg = 0;
    std::optional<std::string> au_k;
    std::optional<std::string> huid;

    // None unless the text is a JSON object.
    static std::optional<RespondObject> Parse(const std::string& text);
  };

  // The stages' shared pause and the network wait's poll interval (scaled).
  static constexpr double _GENERAL_SPAN = 1.0;
  static constexpr double _SMALL_SPAN = 0.2;
  // Persistent folder + "/" + HybridID + "_cli" / "_cld"; set at Start.
  static inline std::optional<std::string> _LOCAL_MANIFEST_PATH;
  static inline std::optional<std::string> _LOCAL_DATA_PATH;
  // Set once the code modules are loaded; never cleared in a process.
  static inline bool _loadFinished = false;

  static const HybridChooseHook& HybridChoose();
  static void SetHybridChoose(HybridChooseHook hook);

  // Adds "HybridStart" to the component registry, so start
  // scenes can hold it; calling it again changes nothing.
  static void RegisterComponent();

  HybridStart() = default;
  HybridStart(const HybridStart&) = default;

  const std::optional<HybridManifest>& LocalManifest() const { return _localManifest; }
  void SetLocalManifest(std::optional<HybridManifest> manifest) { _localManifest = std::move(manifest); }

  // Camera manager: overlay cameras ordered by depth on the base camera.
  void AddOverLayCamera(Platform::Handle<Platform::Camera> camera) override;
  // The base camera's live stack; null without a base camera.
  std::shared_ptr<Platform::CameraStack> CurrentCamStack() override;

  // A box under the UI root with the given text and buttons; no report.
  HybridUI_MessageBox* ShowMesshageBox(const std::string& message, std::vector<ButtonInfo> infos);
  // The failure box: queues one report, shows error + "\n" + "ClientError"
  // with ContactOfficial and TryAgain; TryAgain closes it and answers false.
  void ChooseFinishOrNot(const std::string& userID, const std::string& error, Answer callback);
  void ChooseFinishOrNot(const std::string& userID, const std::string& error, Answer callback,
                         const std::string& errorExtend);

  Platform::Routine HybridStartup();
  Platform::Routine CheckNetwork();
  Platform::Routine SSOTest();
  Platform::Routine CommunicateWithSSO();
  Platform::Routine PrepareLocalData();
  Platform::Routine UpdateHybridData();
  Platform::Routine LoadData();
  Platform::Routine FindHarmonyAccountSSO(std::string harmonyAuthCode);

  // Reads, checks and decrypts one local file; onSuccess sees each
  // decryption and accepts one. Ends at once when there is no file.
  Platform::Routine LoadSafeFile(std::string pathToFile, std::optional<std::string> dataHashIn,
                                 std::optional<std::string> dataHashOut,
                                 std::function<bool(const DataBuffer&)> onSuccess);
  // Reads every item from the plain blob in turn and hands it to
  // onDataLoaded until that accepts it. With maxTries > 0 an item rejected
  // that many times in a row ends the pass early; *complete (when given)
  // tells whether every item was accepted.
  Platform::Routine DoLoadData(std::shared_ptr<std::istream> ms, HybridManifest::Items items,
                               std::function<bool(int32_t index, const DataBuffer& bytes)> onDataLoaded,
                               int maxTries = 0, std::shared_ptr<bool> complete = nullptr);

  // The SSO query text, built once per component.
  const std::string& UrlParam();
  void SetRemoteDataRoots(std::vector<std::string>& urls);
  std::string CurrentRemoteDataRoot() const;

  // The file's MD5 text, or defaultResult when it is missing or unreadable.
  static std::string GetMD5Safe(const std::string& path, const std::string& defaultResult = "");

  // Read-only views for the host screen and tests.
  const std::optional<std::vector<std::string>>& RemoteDataRoots() const { return _remoteDataRoots; }
  int CurrentRemoteDataRootIndex() const { return _currentRemoteDataRootIndex; }
  int RdrCount() const { return _rdrCount; }
  const std::string& RdrDesc() const { return _rdrDesc; }
  // Every value the bar was given in this component, in order.
  const std::vector<float>& ProgressHistory() const { return _progressHistory; }

  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
  void RemapReferences(const Platform::Remapper& remap) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void SetProgress(float value);
  // The chooser of one stage step: the failure box with `code`.
  SorvaHybrid::ChooseFinishOrNot Chooser(std::string code, std::string errorExtend = "");
  void ShowServerClosedBox(const RespondObject& reply);
  // The query and the account lookup share one cycle shape.
  Platform::Routine QuerySSO(std::function<std::string()> urlOf, std::function<bool(const RespondObject&)> check,
                             std::string code);

  // Set in the start scene.
  Platform::Handle<Platform::GameObject> _messageBoxTemplate;
  Platform::Handle<Platform::GameObject> _uiRoot;
  Platform::Handle<Platform::UIProgressBar> _progressBar;
  Platform::Handle<Platform::Camera> _baseCameraData;
  std::optional<HybridManifest> _localManifest;
  std::optional<std::vector<std::string>> _remoteDataRoots;
  int _currentRemoteDataRootIndex = -1;
  int _rdrCount = -1;
  std::string _rdrDesc = "__INIT__";
  std::optional<std::string> _urlParam;
  std::vector<float> _progressHistory;
};

}  // namespace SorvaHybrid
