#pragma once
// The start-up error reporter: a singleton component on an object of its own
// that survives scene loads. Reports are queued as forms and, once an SSO
// server has passed its probes, posted one at a time (one every 0.5 s at
// most) to the "ssoCBundleError" action of the passed servers. A report that
// cannot be delivered goes to the back of the queue and is tried again
// without limit; a connection or protocol error moves on to the next passed
// server. Main thread only.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/net/WebForm.h"

namespace SorvaHybrid {

class HybridErrorPoster : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridErrorPoster)

  // The report's "e_t" field: compact JSON with the keys in this order.
  struct JsonObject {
    std::string d;  // UTC time, "yyyy-MM-dd HH-mm-ss-fff"
    std::string e;  // error text
    std::string x;  // extra text
    std::string h;  // RuntimeData.HybridID
    std::string s;  // "<OS description>@@<OS family>"
    float t = 0;    // real seconds since the application started
    std::string ToJson() const;
  };

  // The live reporter; creates the object "HybridErrorPoster" when none.
  static Platform::Handle<HybridErrorPoster> Instance();
  // Starts the posting routine on Instance().
  static void StartService();
  // Queues one report; a report that cannot be built is dropped.
  static void PostError(int type, const std::optional<std::string>& userID, const std::string& error,
                        const std::string& errorExtend);
  // Fields ch, d_id, d_m, c_v, e_t, t, l_u in this order; none when any
  // part cannot be had (no device id).
  static std::shared_ptr<const Platform::WebForm> FillinForm(int type, const std::optional<std::string>& userID,
                                                             const std::string& error, const std::string& errorExtend);
  // The running reporter ends once its queue is empty; a later Instance()
  // is a new reporter.
  static void Finished();

  static std::string FormatTime(std::chrono::system_clock::time_point utc);
  size_t QueuedForms() const { return _forms.size(); }

 private:
  Platform::Routine Service();

  static inline Platform::Handle<HybridErrorPoster> _instance;
  static inline Platform::WaitForSeconds _WAIT{0.5};
  std::deque<std::shared_ptr<const Platform::WebForm>> _forms;
  bool _destroyOnFinish = false;
};

}  // namespace SorvaHybrid
