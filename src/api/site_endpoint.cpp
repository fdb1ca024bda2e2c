#include "api/site_endpoint.h"

#include <memory>
#include <string>

#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "operations/site_export.h"

namespace lumetra::api {

ApiReply SiteReply(DeviceService& service, bool withSetup) {
  if (service.Snapshot()->generation() == 0) {
    return ErrorReply(kHttpConflict, "no_lists", "no scan has completed yet: no site to write");
  }
  return service.RunDeviceJob(
      [withSetup]() -> ApiReply {
        // The registry holds the lists of the last scan; no scan runs during a kAlone job.
        operations::FoundSite found = operations::ListedSite();
        operations::ExportReads reads;
        reads.withSetup = withSetup;
        operations::ReadSiteSettings(found, reads);
        const site::Json document = operations::ExportDocument(found, withSetup);
        if (operations::UnreadDevices(found) == 0) {
          ApiReply reply;
          // Readable by people and by diff, as lumetractl writes it: one member per line.
          reply.text = std::make_shared<const std::string>(
              document.dump(2, ' ', false, site::Json::error_handler_t::replace) + "\n");
          return reply;
        }
        nlohmann::json unread = nlohmann::json::array();
        for (size_t i = 0; i < found.devices.size(); ++i) {
          if (found.devices[i].failedReads.empty()) continue;
          unread.push_back({{"mac", FormatMac(found.site.devices[i].mac)},
                            {"failed", found.devices[i].failedReads}});
        }
        ApiReply reply = ErrorReply(kHttpBadGateway, "site_unread",
                                    "some settings could not be read; they are null in \"site\"");
        reply.body["unread"] = std::move(unread);
        reply.body["site"] = nlohmann::json::parse(
            document.dump(-1, ' ', false, site::Json::error_handler_t::replace));
        return reply;
      },
      DeviceQueue::Fit::kAlone);
}

}  // namespace lumetra::api
