#include "bridge/NotificationHelper.h"

#include "bridge/AndroidLayer.h"

namespace SorvaHot {

Outcome<bool> NotificationHelper::IsNotificationOpen() { return AndroidLayer::IsNotificationOpen(); }

}  // namespace SorvaHot
