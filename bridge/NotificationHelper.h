#pragma once
// Whether the application's notifications are enabled, from the Android
// layer; a failure of the call comes back to the caller.
#include "bridge/Outcome.h"

namespace SorvaHot {

class NotificationHelper {
 public:
  NotificationHelper() = delete;
  static void PrepareNotificationCheck() {}
  static Outcome<bool> IsNotificationOpen();
};

}  // namespace SorvaHot
