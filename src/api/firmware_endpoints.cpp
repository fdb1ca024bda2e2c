/*
 * Takes a firmware image from upload to queued job and answers questions about the jobs.
 * PlanUpload makes the decisions that need only the request's head, and both RefusalBeforeBody and
 * Upload go through it, so a client that waits for "100 Continue" and one that sends at once are
 * refused on the same grounds. Upload then goes through folder, file, body, mapping, job table and
 * queue in that order, and answers a failed step before the next begins. Requests share the upload
 * folder, under folderMutex_, and the job table, where jobs are looked up by number.
 */
#include "api/firmware_endpoints.h"

#include <algorithm>
#include <optional>
#include <regex>

#include "api/api_reply.h"
#include "api/device_endpoints.h"
#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "api/echo_text.h"
#include "api/guarded_server.h"
#include "api/json_answer.h"
#include "api/request_body.h"
#include "discovery/device_info.h"
#include "link/ipv4.h"
#include "upgrade/firmware_image.h"

namespace lumetra::api {
namespace {

using nlohmann::json;
using operations::FirmwareKind;

constexpr int kRetryAfterSeconds = 5;
// The group takes a single path segment, the device's address. Whole paths are matched, here and
// in RefusalBeforeBody, so a longer path is not mistaken for an upload.
const std::regex kOneDevicePath(R"(/api/v1/devices/([^/]+)/firmware)");

// A refusal before the body is read: the connection closes after it, the body unread.
void Refuse(httplib::Response& res, ApiReply reply) {
  CloseConnectionAfterAnswer(res);
  Send(res, std::move(reply));
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t begin = 0;
  for (;;) {
    const size_t comma = text.find(',', begin);
    // Without a further comma the count is npos - begin, which substr cuts to the end of the text.
    // Empty items are kept: "a,,b" gives "a", "" and "b", and the caller's lookup has to judge the
    // empty one.
    items.push_back(text.substr(begin, comma - begin));
    if (comma == std::string::npos) return items;
    begin = comma + 1;
  }
}

ApiReply TooManyUploads() {
  ApiReply reply =
      ErrorReply(kHttpServiceUnavailable, "too_many_uploads",
                 std::to_string(kMaxOpenImages) +
                     " images are held already: try again when an upload or a job has ended");
  reply.headers.emplace_back("Retry-After", std::to_string(kRetryAfterSeconds));
  return reply;
}

ApiReply NoSuchJob(const std::string& id) {
  return ErrorReply(kHttpNotFound, "no_such_job", "no job " + QuotedEcho(id));
}

// Answers 202 because the work goes on after the answer. For job 7, `follow` and Location are both
// "/api/v1/jobs/7".
ApiReply JobAnswer(const UpgradeJob& job) {
  const std::string follow = std::string(kJobsPath) + "/" + std::to_string(job.id());
  ApiReply reply{kHttpAccepted, {{"job", job.Json()}, {"follow", follow}}};
  reply.headers.emplace_back("Location", follow);
  return reply;
}

}  // namespace

FirmwareEndpoints::FirmwareEndpoints(DeviceService& service, std::shared_ptr<EventLog> events)
    : service_(service), events_(std::move(events)), uploadBase_(UploadBaseFolder()) {}

FirmwareEndpoints::~FirmwareEndpoints() {
  StopAll();
}

std::shared_ptr<UploadFolder> FirmwareEndpoints::Folder(std::string* error) {
  std::lock_guard lock(folderMutex_);
  // A failed Make leaves folder_ null, so the next upload tries again; once made, the folder is
  // kept for later uploads.
  if (!folder_) folder_ = UploadFolder::Make(uploadBase_, error);
  return folder_;
}

std::optional<FirmwareEndpoints::UploadPlan> FirmwareEndpoints::PlanUpload(
    const httplib::Request& req, ApiReply& refusal) const {
  UploadPlan plan;
  std::vector<std::string> macs;
  std::smatch one;
  // Here the path names the one device, and neither `devices` nor `keepGoing` is looked at.
  if (std::regex_match(req.path, one, kOneDevicePath)) {
    macs.push_back(one[1].str());
  } else {
    const std::string list = req.get_param_value("devices");
    if (list.empty()) {
      refusal = ErrorReply(kHttpBadRequest, "bad_devices",
                           "?devices= must list the devices' hardware addresses, comma-separated");
      return std::nullopt;
    }
    macs = SplitList(list);
    if (req.has_param("keepGoing")) {
      const std::string value = req.get_param_value("keepGoing");
      if (value != "true" && value != "false") {
        refusal = ErrorReply(kHttpBadRequest, "bad_field", "keepGoing must be true or false");
        return std::nullopt;
      }
      plan.keepGoing = value == "true";
    }
  }
  const std::string kindText = req.get_param_value("image");
  const std::optional<FirmwareKind> kind = FirmwareKindNamed(kindText);
  if (!kind) {
    refusal = ErrorReply(kHttpBadRequest, "bad_image",
                         "?image= must be tx, encoder or rx, not " + QuotedEcho(kindText));
    return std::nullopt;
  }
  plan.kind = *kind;
  // One snapshot serves the whole list, so the devices are judged against the same state even if a
  // newer one is published during the loop.
  const std::shared_ptr<const DeviceSnapshot> snapshot = service_.Snapshot();
  for (const std::string& text : macs) {
    ListedLookup found = Listed(*snapshot, text);
    if (!found.mac) {
      refusal = std::move(found.error);
      return std::nullopt;
    }
    const auto& mac = found.mac;
    const DeviceInfo* device = found.device;
    const bool transmitter = device->kind == kKindTx;
    if (!operations::FirmwareKindFits(*kind, transmitter)) {
      refusal = ErrorReply(kHttpBadRequest, "wrong_image",
                           FormatMac(*mac) + " is a " +
                               (transmitter ? "transmitter: it takes tx or encoder images"
                                            : "receiver: it takes rx images") +
                               ", not " + kindText);
      return std::nullopt;
    }
    // The formatted address is compared, not the client's text, so a device listed twice in
    // different spellings is still one target and is upgraded once.
    const JobTarget target{FormatMac(*mac), device->Ip()};
    if (std::none_of(plan.targets.begin(), plan.targets.end(),
                     [&](const JobTarget& t) { return t.mac == target.mac; })) {
      plan.targets.push_back(target);
    }
  }
  // The request rules let only a Content-Length within kMaxImageBytes through.
  plan.bytes = std::stoull(req.get_header_value("Content-Length"));
  // An empty string means the size is fine; any other text completes the sentence begun with "the
  // image".
  if (const std::string problem = FirmwareImageSizeProblem(plan.bytes); !problem.empty()) {
    refusal = ErrorReply(kHttpBadRequest, "empty_image", "the image " + problem);
    return std::nullopt;
  }
  return plan;
}

std::optional<ApiReply> FirmwareEndpoints::RefusalBeforeBody(const httplib::Request& req) {
  if (req.method != "POST" ||
      (req.path != kManyDevicesPath && !std::regex_match(req.path, kOneDevicePath))) {
    return std::nullopt;
  }
  ApiReply refusal;
  if (!PlanUpload(req, refusal)) return refusal;
  std::lock_guard lock(folderMutex_);
  // This count reserves nothing: two clients may both be told to go on for the last place.
  // UploadFile::Make in Upload decides again when the file is made.
  if (folder_ && folder_->files() >= kMaxOpenImages) return TooManyUploads();
  return std::nullopt;
}

void FirmwareEndpoints::Upload(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
  // Everything that can be said without the body is said before any of it is read.
  ApiReply refusal;
  std::optional<UploadPlan> plan = PlanUpload(req, refusal);
  if (!plan) {
    Refuse(res, std::move(refusal));
    return;
  }
  const uint64_t length = plan->bytes;
  std::string error;
  const std::shared_ptr<UploadFolder> folder = Folder(&error);
  if (!folder) {
    Refuse(res, ErrorReply(kHttpInternalError, "upload_storage", error));
    return;
  }
  // `full` tells the two failures apart: no place left is a 503 that may be tried again, a storage
  // failure a 500.
  bool full = false;
  std::unique_ptr<UploadFile> file = UploadFile::Make(folder, kMaxOpenImages, &error, &full);
  if (!file) {
    Refuse(res, full ? TooManyUploads() : ErrorReply(kHttpInternalError, "upload_storage", error));
    return;
  }

  // Must come before the body is read, as it moves the deadline of that reading. 8 MiB gives
  // 8388608 * 1000 / 1048576 = 8000 ms more. Multiplying first keeps the fraction: 512 KiB gets
  // 500 ms, not 0.
  AllowLongerRequest(length, std::chrono::milliseconds(length * 1000 / kUploadBytesPerSecond));
  bool storeFailed = false;
  const bool read = reader([&](const char* data, size_t size) {
    // Returning false makes the library stop reading, and storeFailed records that the storage
    // gave up, not the client.
    storeFailed = !file->Append(data, size, &error);
    return !storeFailed;
  });
  // storeFailed is tested before the other causes because stopping the reader also makes `read`
  // false. Part of the body may be unread, so the connection has to close.
  if (storeFailed || !read || file->size() != length) {
    CloseConnectionAfterAnswer(res);
    if (storeFailed) {
      SendError(res, kHttpInternalError, "upload_storage", error);
    } else if (RequestTimedOut()) {
      SendError(res, kHttpRequestTimeout, "request_timeout",
                "the image did not arrive in time (at least " +
                    std::to_string(kUploadBytesPerSecond / 1024) + " KiB/s are needed)");
    } else {
      SendError(res, kHttpBadRequest, "bad_framing", "the image could not be read whole");
    }
    return;
  }
  // The body has been read whole by now, so the errors from here on leave the connection open for
  // its next request.
  if (!file->Map(&error)) {
    SendError(res, kHttpInternalError, "upload_storage", error);
    return;
  }

  // The job enters the table before it is queued, because the worker may start it at once. The
  // file belongs to the job from here on.
  const std::shared_ptr<UpgradeJob> job =
      jobs_.Add(plan->kind, std::move(plan->targets), std::move(file), plan->keepGoing, events_);
  DeviceService& service = service_;
  // The lambda runs on the device worker, perhaps long after this request is answered, so it
  // shares ownership of the job and captures neither `this` nor a local of this function.
  const auto ticket = service_.SubmitLongJob([job, &service]() -> ApiReply {
    // The image goes only to the device the list names at that address.
    job->Run([&service] { return service.RunBeside(); },
             [](const JobTarget& device) -> std::optional<ApiReply> {
               // The address was noted when the upload was planned, and the job may have waited in
               // the queue since, so it is checked again here.
               const auto mac = ParseMac(device.mac);
               if (!mac)
                 return ErrorReply(kHttpInternalError, "bad hardware address " + device.mac);
               return ListedAddressMismatch(*mac, device.ip);
             });
    return {kHttpOk};
  });
  // Nothing was queued: left in the table, the job would be listed without ever running and would
  // keep its image's place.
  if (!ticket) {
    jobs_.Remove(job->id());  // with it goes its image
    Send(res, QueueFullReply());
    return;
  }
  Send(res, JobAnswer(*job));
}

void FirmwareEndpoints::ListJobs(httplib::Response& res) {
  Send(res, {kHttpOk, jobs_.List()});
}

void FirmwareEndpoints::ShowJob(const std::string& id, httplib::Response& res) {
  const auto number = WholeNumber(id);
  // An id that is not a whole number gets the same 404 as a number without a job.
  const std::shared_ptr<UpgradeJob> job = number ? jobs_.Find(*number) : nullptr;
  Send(res, job ? ApiReply{kHttpOk, job->Json()} : NoSuchJob(id));
}

void FirmwareEndpoints::StopJob(const std::string& id, httplib::Response& res) {
  const auto number = WholeNumber(id);
  const std::shared_ptr<UpgradeJob> job = number ? jobs_.Find(*number) : nullptr;
  if (!job) {
    Send(res, NoSuchJob(id));
    return;
  }
  // The 409 carries the job's record, so the client learns from this answer how the job ended.
  if (job->Ended()) {
    ApiReply reply = ErrorReply(kHttpConflict, "job_ended", "job " + id + " has ended already");
    reply.body["job"] = job->Json();
    Send(res, std::move(reply));
    return;
  }
  job->Stop();
  Send(res, JobAnswer(*job));
}

}  // namespace lumetra::api
