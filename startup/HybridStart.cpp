// The driver's lifecycle, the start-up routine, the network wait, the boxes
// and the camera-manager operations.
#include "startup/HybridStart.h"

#include <algorithm>

#include "base/ResPathDefine.h"
#include "base/RuntimeData.h"
#include "bridge/AIhelpService.h"
#include "bridge/BaseDefine_Split.h"
#include "bridge/GlobalBridge.h"
#include "bridge/HybridDuplicate.h"
#include "netprobe/HybridNetTestUtility.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Template.h"
#include "startup/HybridErrorPoster.h"
#include "startup/HybridSceneChanger.h"
#include "startup/HybridStartBoxes.h"
#include "startup/Multilanguage.h"

namespace SorvaHybrid {

using SorvaBuild::RuntimeData;

namespace {

HybridStart::HybridChooseHook& ChooseSlot() {
  static HybridStart::HybridChooseHook hook;
  return hook;
}

}  // namespace

const HybridStart::HybridChooseHook& HybridStart::HybridChoose() { return ChooseSlot(); }
void HybridStart::SetHybridChoose(HybridChooseHook hook) { ChooseSlot() = std::move(hook); }

void HybridStart::RegisterComponent() { Platform::ComponentRegistry::Register<HybridStart>("HybridStart"); }

namespace {
const bool g_registered = (HybridStart::RegisterComponent(), true);
}  // namespace

// ---- lifecycle ----

void HybridStart::Awake() {
  SorvaHot::AIhelpService::Instance().Initialize(RuntimeData::AIHelperAppKey(), RuntimeData::AIHelperDomain(),
                                                 RuntimeData::AIHelperAppID());
}

void HybridStart::OnEnable() {
  // The hook holds a handle, not the component: a retry cycle that outlives
  // the start scene must never reach a destroyed driver.
  Platform::Handle<HybridStart> self(this);
  SetHybridChoose([self](const std::string& userID, const std::string& error, Answer callback) {
    if (auto* start = self.Get()) start->ChooseFinishOrNot(userID, error, std::move(callback));
  });
}

void HybridStart::OnDisable() { SetHybridChoose(nullptr); }

void HybridStart::Start() {
  const std::string folder = Platform::Application::persistentDataPath();
  _LOCAL_MANIFEST_PATH = folder + "/" + RuntimeData::HybridID() + "_cli";
  _LOCAL_DATA_PATH = folder + "/" + RuntimeData::HybridID() + "_cld";
  SorvaHot::ResPathDefine::InitPaths();
  SorvaHot::BaseDefine_Split::Init();
  if (_loadFinished) {
    HybridSceneChanger::StartEnterInitial();
  } else {
    StartCoroutine(HybridStartup());
  }
  // The slot holds the component by handle, so it reads empty once the start
  // scene is gone.
  SorvaHot::GlobalBridge::SetCameraManager(SorvaHot::Owner(this));
  // The diagnostics entry of the start screen, for a player stuck here.
  HybridNetTestUtility::ShowNetTestBtn(static_cast<int32_t>(ENetTestPanelType::Hybrid));
}

void HybridStart::Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) {
  if (auto it = fields.find("_messageBoxTemplate"); it != fields.end())
    _messageBoxTemplate = ctx.ResolveHandle<Platform::GameObject>(*it);
  if (auto it = fields.find("_uiRoot"); it != fields.end()) _uiRoot = ctx.ResolveHandle<Platform::GameObject>(*it);
  if (auto it = fields.find("_progressBar"); it != fields.end())
    _progressBar = ctx.ResolveHandle<Platform::UIProgressBar>(*it);
  if (auto it = fields.find("_baseCameraData"); it != fields.end())
    _baseCameraData = ctx.ResolveHandle<Platform::Camera>(*it);
}

void HybridStart::RemapReferences(const Platform::Remapper& remap) {
  remap(_messageBoxTemplate);
  remap(_uiRoot);
  remap(_progressBar);
  remap(_baseCameraData);
}

void HybridStart::SetProgress(float value) {
  _progressHistory.push_back(value);
  if (auto* bar = _progressBar.Get()) bar->SetValue(value);
}

// ---- the start-up routine ----

Platform::Routine HybridStart::HybridStartup() {
  co_await CheckNetwork();
  SetProgress(0.02f);
  HybridErrorPoster::StartService();
  HybridSceneChanger::Prepare();
  co_await SSOTest();
  SetProgress(0.05f);
  co_await CommunicateWithSSO();
  SetProgress(0.08f);
  co_await PrepareLocalData();
  co_await UpdateHybridData();
  co_await LoadData();
  _loadFinished = true;
  HybridSceneChanger::StartEnterInitial();
}

Platform::Routine HybridStart::CheckNetwork() {
  // Shared with the box's button, which may be pressed after this routine
  // has gone with its component.
  struct Wait {
    Platform::Handle<Platform::GameObject> box;
    int counter = 0;
    int limit = 15;
    bool allowBox = true;
  };
  auto wait = std::make_shared<Wait>();
  while (true) {
    if (Platform::Application::internetReachability() != Platform::NetworkReachability::NotReachable) {
      if (auto* box = wait->box.Get()) Platform::Object::Destroy(box);
      co_return;
    }
    co_await Platform::WaitForSeconds(_SMALL_SPAN);
    ++wait->counter;
    if (wait->allowBox && wait->counter > wait->limit) {
      wait->allowBox = false;
      std::weak_ptr<Wait> weak = wait;
      auto tryAgain = [weak](auto&& box) {
        StartBoxes::Close(box);
        if (auto w = weak.lock()) {
          w->box.Reset();
          w->allowBox = true;
          w->counter = 0;
          w->limit += 10;
        }
      };
      auto* box = ShowMesshageBox(Multilanguage::GetString("connect_not_reachable"),
                                  {StartBoxes::Button(ButtonColor::Green, "TryAgain", tryAgain)});
      wait->box = box ? box->gameObject() : nullptr;
    }
  }
}

// ---- boxes ----

HybridUI_MessageBox* HybridStart::ShowMesshageBox(const std::string& message, std::vector<ButtonInfo> infos) {
  auto* tmpl = _messageBoxTemplate.Get();
  if (!tmpl) {
    Platform::Console::Error("HybridStart has no message box template: " + message);
    return nullptr;
  }
  auto* obj = Platform::GameObject::Instantiate(tmpl, _uiRoot.Get());
  obj->SetActive(true);
  StartBoxes::SetUnitScale(*obj);
  auto* box = obj->GetComponent<HybridUI_MessageBox>();
  if (box) box->Init(message, infos);
  return box;
}

void HybridStart::ChooseFinishOrNot(const std::string& userID, const std::string& error, Answer callback) {
  ChooseFinishOrNot(userID, error, std::move(callback), "");
}

void HybridStart::ChooseFinishOrNot(const std::string& userID, const std::string& error, Answer callback,
                                    const std::string& errorExtend) {
  HybridErrorPoster::PostError(0, userID, error, errorExtend);
  // Two quick clicks land in the same frame, before the box is gone: the
  // question is answered once.
  auto answered = std::make_shared<bool>(false);
  auto tryAgain = [callback = std::move(callback), answered](auto&& box) {
    StartBoxes::Close(box);
    if (*answered) return;
    *answered = true;
    if (callback) callback(false);
  };
  ShowMesshageBox(error + "\n" + Multilanguage::GetString("ClientError"),
                  {StartBoxes::ContactOfficial(), StartBoxes::Button(ButtonColor::Green, "TryAgain", tryAgain)});
}

SorvaHybrid::ChooseFinishOrNot HybridStart::Chooser(std::string code, std::string errorExtend) {
  // The operation's own error text is neither shown nor reported.
  return [this, code = std::move(code), errorExtend = std::move(errorExtend)](const std::string&, Answer answer) {
    ChooseFinishOrNot(SorvaHybrid::HybridDuplicate::GetUserId().value_or(""), code, std::move(answer), errorExtend);
  };
}

// ---- cameras ----

void HybridStart::AddOverLayCamera(Platform::Handle<Platform::Camera> camera) {
  auto stack = CurrentCamStack();
  auto* cam = camera.Get();
  if (!stack || !cam) return;
  stack->Remove(camera);
  // Before the first camera of greater depth: equal depths keep their
  // arrival order, and a camera added again moves to its place.
  size_t at = 0;
  for (; at < stack->size(); ++at) {
    auto* other = (*stack)[at].Get();
    if (other && other->depth() > cam->depth()) break;
  }
  stack->Insert(at, camera);
}

std::shared_ptr<Platform::CameraStack> HybridStart::CurrentCamStack() {
  auto* base = _baseCameraData.Get();
  return base ? base->cameraStack() : nullptr;
}

}  // namespace SorvaHybrid
