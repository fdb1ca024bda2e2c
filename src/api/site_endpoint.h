// The site file of the listed devices, as lumetractl export writes it: their list fields, the
// address settings read from each and, when asked for, the setup page's fields. One job of the
// device service's queue.
#pragma once

#include "api/api_reply.h"

namespace lumetra::api {

class DeviceService;

// 200 with the site file; 409 no_lists before the first scan; 502 site_unread when a device's
// settings could not be read, with the file (those settings null) in "site" and the devices
// in "unread".
ApiReply SiteReply(DeviceService& service, bool withSetup);

}  // namespace lumetra::api
