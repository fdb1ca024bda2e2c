// lumetrad's firmware upgrades: an image uploaded as the body of POST
// /api/v1/devices/{mac}/firmware or POST /api/v1/upgrades (application/octet-stream, with a
// Content-Length of at most kMaxImageBytes) is written to a file of its own as it arrives, and
// a job upgrades the devices with it on the device worker, one after another, while routes
// and status requests still run between its chunks. GET and DELETE /api/v1/jobs... follow and
// stop the jobs.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/api_reply.h"
#include "api/event_log.h"
#include "api/job_table.h"
#include "api/upload_file.h"

namespace lumetra::api {

class DeviceService;

inline constexpr size_t kMaxImageBytes = 64 * 1024 * 1024;
// Images stored at once (uploads arriving and jobs not yet ended); beyond, 503.
inline constexpr size_t kMaxOpenImages = 4;
// An upload may take the request's time and one second more per this many bytes.
inline constexpr size_t kUploadBytesPerSecond = 1024 * 1024;
inline constexpr char kJobsPath[] = "/api/v1/jobs";
inline constexpr char kManyDevicesPath[] = "/api/v1/upgrades";

class FirmwareEndpoints {
 public:
  FirmwareEndpoints(DeviceService& service, std::shared_ptr<EventLog> events);
  ~FirmwareEndpoints();  // StopAll()
  FirmwareEndpoints(const FirmwareEndpoints&) = delete;
  FirmwareEndpoints& operator=(const FirmwareEndpoints&) = delete;

  // POST /api/v1/devices/{mac}/firmware?image=KIND and
  // POST /api/v1/upgrades?image=KIND&devices=MAC,MAC...[&keepGoing=true]
  void Upload(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& reader);
  // For an upload whose client waits for "100 Continue" before it sends the body: the answer
  // its head alone gets, or nullopt when the body is wanted.
  std::optional<ApiReply> RefusalBeforeBody(const httplib::Request& req);
  // GET /api/v1/jobs, GET and DELETE /api/v1/jobs/{id}
  void ListJobs(httplib::Response& res);
  void ShowJob(const std::string& id, httplib::Response& res);
  void StopJob(const std::string& id, httplib::Response& res);
  // Every job stops (lumetrad stops): queued ones at once, the running one at its next chunk.
  void StopAll() { jobs_.StopAll(); }

 private:
  struct UploadPlan {
    operations::FirmwareKind kind{};
    std::vector<JobTarget> targets;
    bool keepGoing = false;
    uint64_t bytes = 0;
  };
  // What the upload `req` asks for, from its head; nullopt with the refusal in `refusal`.
  std::optional<UploadPlan> PlanUpload(const httplib::Request& req, ApiReply& refusal) const;
  std::shared_ptr<UploadFolder> Folder(std::string* error);

  DeviceService& service_;
  const std::shared_ptr<EventLog> events_;
  JobTable jobs_;
  const std::string uploadBase_;  // read when the server starts
  std::mutex folderMutex_;
  std::shared_ptr<UploadFolder> folder_;  // made for the first upload
};

}  // namespace lumetra::api
