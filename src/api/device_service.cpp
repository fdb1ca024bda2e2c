/*
 * Answers the API's device requests from an immutable snapshot of the lists and from jobs on the
 * device queue. Listings read the current snapshot directly, while scans, routes, mode applies and
 * status reads run on the queue's worker and replace the snapshot when they change the lists. The
 * service's mutex guards the snapshot pointer and the scan records; it is not held during device
 * work or event callbacks. Where it is held together with the queue's own lock, it is taken first.
 */
#include "api/device_service.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/ipv4.h"
#include "modes/device_row.h"
#include "modes/mode_apply.h"
#include "modes/mode_file.h"
#include "operations/device_status.h"
#include "operations/route_receiver.h"
#include "operations/scan_run.h"
#include "protocol/engine.h"
#include "protocol/unicast_common.h"

namespace lumetra::api {
namespace {

constexpr char kScanPath[] = "/api/v1/scan";

using nlohmann::json;
using Clock = DeviceQueue::Clock;

// Like DeviceRequestFailure, it must follow the failed request directly.
ApiReply DeviceFailure(std::string_view what, const DeviceInfo& device) {
  return DeviceRequestFailure(what, DevicePlace(device.Mac(), device.Ip()));
}

int RouteStatus(RouteOutcome outcome) {
  switch (outcome) {
    case RouteOutcome::kDone:
    case RouteOutcome::kAlreadySo:
      return kHttpOk;
    case RouteOutcome::kNoSuchDevice:
      return kHttpNotFound;
    case RouteOutcome::kDeviceSilent:
      return kHttpGatewayTimeout;
    case RouteOutcome::kDeviceRefused:
      return kHttpBadGateway;
  }
  // Reached only by a value outside the listed outcomes.
  return kHttpInternalError;
}

// A listing's text, kept alive by the snapshot it belongs to.
ApiReply Listing(std::shared_ptr<const DeviceSnapshot> snapshot,
                 const std::string& (DeviceSnapshot::*text)() const,
                 const std::string& (DeviceSnapshot::*gzipped)() const) {
  const std::string* body = &((*snapshot).*text)();
  // The pointer shares ownership of the snapshot but points at its text, so the text is not copied
  // and stays valid after newer lists are published.
  ApiReply reply{kHttpOk, json::object(), std::shared_ptr<const std::string>(snapshot, body)};
  // The packed text is asked for only when the reply's gzipText is called. The snapshot can be
  // moved in here because `body` has its own share already.
  reply.gzipText = [snapshot = std::move(snapshot), gzipped] {
    const std::string* packed = &((*snapshot).*gzipped)();
    return std::shared_ptr<const std::string>(snapshot, packed);
  };
  return reply;
}

}  // namespace

std::string DevicePlace(const MacAddress& mac, const Ipv4& ip) {
  return FormatMac(mac) + " (" + FormatIpv4(ip) + ")";
}

// Reads the result of the last request, so call it before any other request is sent. No reply
// gives 504, any other result 502.
ApiReply DeviceRequestFailure(std::string_view what, std::string_view where) {
  const bool silent = LastRequestResult() == kResultNoReply;
  return ErrorReply(silent ? kHttpGatewayTimeout : kHttpBadGateway,
                    std::string(silent ? "no answer to " : "refused or bad answer to ") +
                        std::string(what) + " from " + std::string(where));
}

// Returns nullopt when the device at `ip` still has hardware address `mac`; otherwise the error to
// answer. It asks the device itself, so it belongs in a queue job.
std::optional<ApiReply> ListedAddressMismatch(const MacAddress& mac, const Ipv4& ip) {
  // The address may belong to another device since the scan: its own answer says.
  MacAddress there{};
  // Without this, a failure that sets no result of its own would be judged by an earlier
  // request's.
  ClearLastRequestResult();
  const std::string macText = FormatMac(mac);
  if (IptvTxGetMacAddress(ip, there) != 0) {
    return DeviceRequestFailure("the hardware address request", DevicePlace(mac, ip));
  }
  if (there == mac) return std::nullopt;
  // 409 rather than 404: the device is listed, but its address is now answered by another one.
  return ErrorReply(kHttpConflict, "rescan",
                    "the device at " + FormatIpv4(ip) + " is " + FormatMac(there) + ", not " +
                        macText + ": the list is out of date, scan again");
}

// One requested scan, from queueing to its end, read and changed under the service's mutex once it
// is queued. Its ticket holds the job and the job holds this record, a cycle that RunScan breaks
// by resetting the ticket, and the queue by clearing the job. The counts and the generation mean
// something only in kDone.
struct DeviceService::ScanRecord {
  uint64_t id = 0;
  int seconds = 0;
  enum class State { kQueued, kRunning, kDone } state = State::kQueued;
  DeviceSnapshot::TimePoint requestedAt{};
  std::optional<DeviceSnapshot::TimePoint> startedAt, finishedAt;
  size_t tx = 0, rx = 0;
  uint64_t generation = 0;
  std::shared_ptr<DeviceQueue::Ticket> ticket;
};

// The lists start as an empty snapshot of generation 0 without a time, so readers find a snapshot
// even before the first scan.
DeviceService::DeviceService(ServiceSettings settings)
    : settings_(settings),
      snapshot_(std::make_shared<const DeviceSnapshot>(0, std::nullopt, std::vector<DeviceInfo>{},
                                                       std::vector<DeviceInfo>{})),
      queue_(settings.queueBound) {}

DeviceService::~DeviceService() {
  Stop();
}

void DeviceService::Stop() {
  queue_.Stop();
}

// Hands out a share of the current version. The caller's copy stays unchanged when newer lists are
// published, so take it once per request and keep to it.
std::shared_ptr<const DeviceSnapshot> DeviceService::Snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

// Swaps the lists under the lock but tells the listener after releasing it, so a listener may call
// Snapshot() without deadlock. Publishing the very same snapshot object again raises no event.
void DeviceService::Publish(std::shared_ptr<const DeviceSnapshot> snapshot) {
  std::shared_ptr<const DeviceSnapshot> before;
  {
    std::lock_guard lock(mutex_);
    before = std::exchange(snapshot_, snapshot);
  }
  if (settings_.events && before != snapshot) settings_.events->ListsChanged(*before, *snapshot);
}

ApiReply DeviceService::Devices() const {
  return Listing(Snapshot(), &DeviceSnapshot::DevicesText, &DeviceSnapshot::DevicesGzip);
}

ApiReply DeviceService::Routes() const {
  return Listing(Snapshot(), &DeviceSnapshot::RoutesText, &DeviceSnapshot::RoutesGzip);
}

// One deadline serves both for waiting in the queue and for the caller's wait: a job not started
// by then is dropped with 504, one that has started is waited for to its end. A job must not call
// this, as it would wait for the worker it occupies.
ApiReply DeviceService::RunJob(DeviceQueue::Job job, DeviceQueue::Fit fit, bool background) {
  const Clock::time_point deadline = Clock::now() + settings_.deadline;
  const auto ticket = queue_.Submit(std::move(job), fit, deadline, true, background);
  // A null ticket means a full queue or a stopped one; both get the same 503.
  if (!ticket) return QueueFullReply();
  return queue_.Wait(ticket, deadline);
}

// For a long job to call between its own device requests. True tells it that the service is
// stopping and it should end early.
bool DeviceService::PauseLongJob() {
  // Bounded: a status watch that queues its next read at once must not hold the job up.
  constexpr int kMostJobsPerPause = 8;
  // Each call runs one job and tells whether another waits. With three waiting the calls give
  // true, true, false and the loop ends; with a new one arriving each time it ends after the
  // eighth.
  for (int i = 0; i < kMostJobsPerPause && queue_.RunOneBesideScan(); ++i) {
  }
  return queue_.Stopping();
}

// --- Scans ----------------------------------------------------------------------------------

void DeviceService::ScanOnWorker(int seconds) {
  // Runs on the worker inside a job. Each pause lets one waiting job through that fits beside a
  // scan, and a stop of the queue is passed on as the request to end the scan.
  ClearAndScan(seconds * 1000, ScanPauses{.stopRequested = [this] { return queue_.Stopping(); },
                                          .pause = [this] { return queue_.RunOneBesideScan(); },
                                          .sliceMs = settings_.scanPauseSliceMs});
}

// The scan job's body: marks the record running, scans, then stores result and lists in one locked
// step. Events and the scanEnded callback run outside the lock, the list changes before the finish
// event.
ApiReply DeviceService::RunScan(const std::shared_ptr<ScanRecord>& scan) {
  {
    std::lock_guard lock(mutex_);
    scan->state = ScanRecord::State::kRunning;
    scan->startedAt = DeviceSnapshot::TimePoint::clock::now();
    // A later request for another length may have put its own ticket here; that one still waits
    // and must stay.
    if (waitingScan_ == scan->ticket) waitingScan_.reset();
  }
  if (settings_.events) settings_.events->ScanStarted(scan->id, scan->seconds);
  ScanOnWorker(scan->seconds);
  const auto finished = DeviceSnapshot::TimePoint::clock::now();
  // The generation is read after the scan, not before, because routes run in its pauses may have
  // published newer lists. If generation 4 is current now, this snapshot becomes 5. Reading and
  // raising it in separate steps relies on lists being replaced only from the worker's jobs.
  auto snapshot = DeviceSnapshot::FromRegistry(Snapshot()->generation() + 1, finished);
  // A scan cut short because the service stops leaves the lists as they were.
  const bool cutShort = queue_.Stopping();
  ApiReply reply;
  std::shared_ptr<const DeviceSnapshot> before;
  // A second share, since `snapshot` is moved into the service below and the events still need the
  // lists.
  const std::shared_ptr<const DeviceSnapshot> found = snapshot;
  {
    std::lock_guard lock(mutex_);
    before = snapshot_;
    scan->state = ScanRecord::State::kDone;
    scan->finishedAt = finished;
    scan->tx = snapshot->tx().size();
    scan->rx = snapshot->rx().size();
    scan->generation = snapshot->generation();
    scan->ticket.reset();  // the ticket holds this job, which holds the record
    if (!cutShort) snapshot_ = std::move(snapshot);  // with the state: "done" shows its lists
    reply = ScanReply(*scan);
  }
  if (!cutShort && settings_.scanEnded) settings_.scanEnded(scan->id, scan->tx, scan->rx);
  if (settings_.events) {
    if (!cutShort) settings_.events->ListsChanged(*before, *found);
    settings_.events->ScanFinished(scan->id, *found, cutShort);
  }
  return reply;
}

// The caller must hold the service's mutex. Times not reached yet and, until the scan is done, the
// counts and generation are null. An unfinished scan gives 202, a finished one 200.
ApiReply DeviceService::ScanReply(const ScanRecord& scan) const {
  // Indexed by ScanRecord::State, so the order must follow that enum.
  static constexpr const char* kStates[] = {"queued", "running", "done"};
  const bool done = scan.state == ScanRecord::State::kDone;
  return {done ? kHttpOk : kHttpAccepted,
          {{"id", scan.id},
           {"state", kStates[static_cast<int>(scan.state)]},
           {"seconds", scan.seconds},
           {"requestedAt", UtcTimeText(scan.requestedAt)},
           {"startedAt", UtcTimeJson(scan.startedAt)},
           {"finishedAt", UtcTimeJson(scan.finishedAt)},
           {"tx", done ? json(scan.tx) : json(nullptr)},
           {"rx", done ? json(scan.rx) : json(nullptr)},
           {"generation", done ? json(scan.generation) : json(nullptr)},
           {"follow", kScanPath}}};
}

// Queues a scan or joins one that still waits, then returns at once or waits for its end. A scan
// already running is not joined, because waitingScan_ is cleared when it starts; a request made
// then gets a new scan.
ApiReply DeviceService::Scan(int seconds, bool wait) {
  seconds = std::clamp(seconds, 0, kMaxScanSeconds);
  std::shared_ptr<ScanRecord> scan;
  std::shared_ptr<DeviceQueue::Ticket> ticket;
  {
    std::lock_guard lock(mutex_);
    // The waiting scan is shared only for the same length after clamping; another length queues
    // its own.
    if (waitingScan_ && latestScan_ && latestScan_->seconds == seconds) {
      scan = latestScan_;  // one waiting scan serves every request for it
      ticket = waitingScan_;
    }
  }
  // The scan's own time limit is added to the usual deadline: with a deadline of 30 s and a limit
  // of 20 s, the caller waits up to 50 s for the scan to start.
  const Clock::time_point deadline = Clock::now() + settings_.deadline +
                                     std::chrono::milliseconds(ScanTimeLimitMs(seconds * 1000));
  if (!ticket) {
    scan = std::make_shared<ScanRecord>();
    scan->seconds = seconds;
    scan->requestedAt = DeviceSnapshot::TimePoint::clock::now();
    // Held across Submit and the lines after it: the worker may take the job at once, but
    // RunScan's first step needs this lock, so it finds the id and waitingScan_ already set.
    std::lock_guard lock(mutex_);
    // The false keeps the scan in the queue past its deadline. Other requests may share it, and
    // the 504 below promises that it goes on.
    ticket = queue_.Submit([this, scan] { return RunScan(scan); }, DeviceQueue::Fit::kAlone,
                           deadline, false);
    if (!ticket) return QueueFullReply();
    scan->id = ++scans_;
    scan->ticket = ticket;
    latestScan_ = scan;
    waitingScan_ = ticket;
  }
  if (!wait) {
    std::lock_guard lock(mutex_);
    ApiReply reply = ScanReply(*scan);
    // Set to 202 even if the scan has ended meanwhile; the body still tells its real state.
    reply.status = kHttpAccepted;
    reply.headers.emplace_back("Location", kScanPath);
    return reply;
  }
  ApiReply reply = queue_.Wait(ticket, deadline);
  // Here 504 can only mean that the scan was still queued at the deadline, since RunScan answers
  // 200 itself. The body is built anew from the record so that the caller sees the present state.
  if (reply.status == kHttpGatewayTimeout) {
    std::lock_guard lock(mutex_);
    ApiReply late = ScanReply(*scan);
    late.status = kHttpGatewayTimeout;
    late.body["code"] = "deadline";
    late.body["error"] = "the scan has not ended by its deadline; it goes on (see \"follow\")";
    return late;
  }
  return reply;
}

ApiReply DeviceService::ScanState() const {
  std::lock_guard lock(mutex_);
  if (!latestScan_) return {kHttpOk, {{"id", 0}, {"state", "none"}}};
  ApiReply reply = ScanReply(*latestScan_);
  // Asking for the state succeeds whether or not the scan is done, so the 202 of an unfinished
  // scan is replaced.
  reply.status = kHttpOk;
  reply.body.erase("follow");
  return reply;
}

// --- Routes, modes, status ------------------------------------------------------------------

ApiReply DeviceService::RouteReceiver(std::string_view rx, std::string_view tx, bool force) {
  const std::string rxText(rx), txText(tx);
  ApiReply reply = RunJob(
      [this, rxText, txText, force]() -> ApiReply {
        // Taken when the job starts, not when the request came in, so a change made by an earlier
        // job in the queue counts.
        const std::shared_ptr<const DeviceSnapshot> snapshot = Snapshot();
        const RouteResult result =
            lumetra::RouteReceiver(rxText, txText, {snapshot->rx(), snapshot->tx()}, force);
        const bool ok = RouteSucceeded(result);
        if (ok) {
          if (const auto mac = ParseMac(rxText)) {
            Publish(WithChannel(snapshot, *mac, static_cast<uint16_t>(result.groupId)));
          }
        }
        json body = {{"outcome", RouteOutcomeName(result.outcome)},
                     {"detail", result.detail},
                     {"rx", DisplayText(rxText)},
                     {"tx", DisplayText(txText)}};
        // A negative groupId means there is no channel to tell, so the field is left out.
        if (result.groupId >= 0) body["channel"] = result.groupId;
        int status = RouteStatus(result.outcome);
        // An ambiguous transmitter overrides the outcome's own status with 409 and lists the
        // choices.
        if (!result.candidates.empty()) {
          status = kHttpConflict;  // a name several transmitters have
          body["candidates"] = result.candidates;
        }
        if (status != kHttpOk) body["error"] = result.detail;
        return {status, std::move(body)};
      },
      DeviceQueue::Fit::kBesideScan);
  return reply;
}

// Reads the mode file on the caller's thread; no device is asked, so it does not go through the
// queue.
ApiReply DeviceService::Modes() const {
  const ZQ_Xml_Parse file;
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  for (std::string& n : names) n = DisplayText(n);
  return {kHttpOk, {{"modes", names}}};
}

// Loads the mode before queueing, so an unknown name gets its 404 without waiting for device work.
// The job owns the loaded rows, runs alone, and can scan first.
ApiReply DeviceService::ApplyMode(const std::string& name, int scanSeconds, bool dryRun) {
  const ZQ_Xml_Parse file;
  DeviceRowList txMode, rxMode;
  if (file.loadXmlModeNode(name, txMode, rxMode) != ModeFileResult::kDone) {
    return ErrorReply(kHttpNotFound, "no mode named \"" + DisplayText(name) + "\"");
  }
  return RunJob(
      [this, name, scanSeconds, dryRun, txMode = std::move(txMode),
       rxMode = std::move(rxMode)]() -> ApiReply {
        // Without a scan the new snapshot keeps the time of the old lists, since applying a mode
        // does not look for devices again.
        std::optional<DeviceSnapshot::TimePoint> takenAt = Snapshot()->takenAt();
        if (scanSeconds > 0) {
          ScanOnWorker(scanSeconds);
          takenAt = DeviceSnapshot::TimePoint::clock::now();
        }
        const ModeApplyReport report = ApplyModeRows(txMode.rows(), rxMode.rows(), dryRun);
        // The Update wrote what the devices took into the registry.
        if (!dryRun) Publish(DeviceSnapshot::FromRegistry(Snapshot()->generation() + 1, takenAt));
        json devices = json::array();
        for (const ModeRowReport& r : report.rows) {
          // r.row is an index into the list given to ApplyModeRows, so the rows must be looked up
          // in these same lists.
          const DeviceRow& row = (r.tx ? txMode : rxMode).rows()[static_cast<size_t>(r.row)];
          devices.push_back({{"list", r.tx ? "tx" : "rx"},
                             {"mac", row.mac},
                             {"name", DisplayText(row.name)},
                             {"result", r.Result()},
                             {"changed", r.changed},
                             {"failed", r.failed}});
        }
        json body = {{"mode", DisplayText(name)}, {"devices", std::move(devices)}};
        if (dryRun) body["dryRun"] = true;
        const bool anyFailed = report.AnyFailed();
        if (anyFailed) body["error"] = "some devices did not take the mode (see \"failed\")";
        // One failed device makes the whole answer 502, but the rows of all reported devices are
        // still in the body.
        return {anyFailed ? kHttpBadGateway : kHttpOk, std::move(body)};
      },
      DeviceQueue::Fit::kAlone);
}

// Refuses a malformed address before queueing. The job then looks the device up in the current
// lists, checks that its IP still leads to it, and reads the status.
ApiReply DeviceService::Status(std::string_view mac, bool background) {
  const auto parsed = ParseMac(mac);
  if (!parsed) {
    return ErrorReply(kHttpBadRequest, "not a hardware address: \"" + DisplayText(mac) + "\"");
  }
  const MacAddress wanted = *parsed;
  return RunJob(
      [this, wanted]() -> ApiReply {
        const std::shared_ptr<const DeviceSnapshot> snapshot = Snapshot();
        const DeviceInfo* listed = snapshot->Find(wanted);
        const std::string wantedText = FormatMac(wanted);
        if (!listed) return ErrorReply(kHttpNotFound, "no listed device has address " + wantedText);
        const DeviceInfo device = *listed;
        const Ipv4 ip = device.Ip();
        // Must come before the status read: if the IP had passed to another device, that one's
        // link and video state would be reported under this address.
        if (std::optional<ApiReply> mismatch = ListedAddressMismatch(wanted, ip)) {
          return std::move(*mismatch);
        }
        const operations::StatusRead read = operations::ReadDeviceStatus(ip);
        if (read.failed) {
          // Indexed by the step that failed, so the order must follow the enum of StatusRead's
          // `failed`.
          static constexpr const char* kWhat[] = {"the link status request",
                                                  "the video lock request", "the HDCP request",
                                                  "the transmitter address request"};
          return DeviceFailure(kWhat[static_cast<int>(*read.failed)], device);
        }
        const operations::DeviceStatus& status = read.status;
        return {kHttpOk,
                {{"mac", wantedText},
                 {"kind", device.kind == kKindTx ? "tx" : "rx"},
                 {"link", status.link != 0},
                 {"videoLock", status.videoLock != 0},
                 {"hdcp", status.hdcp}}};
      },
      DeviceQueue::Fit::kBesideScan, background);
}

}  // namespace lumetra::api
