// The operations of the API over the device link. Listings answer from the snapshot of the last
// completed scan and never wait; every exchange with the devices (scan, route, mode apply,
// status) is a job of one bounded queue, run by the service's own worker, so however many HTTP
// threads call in, only one device request is on its way at a time. Routes and status requests
// also run in a scan's pauses, so they wait for no scan.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/api_reply.h"
#include "api/device_queue.h"
#include "api/device_snapshot.h"
#include "api/service_events.h"

namespace lumetra::api {

// How an answer names a device: "0211AABBCCDD (192.168.1.20)".
std::string DevicePlace(const MacAddress& mac, const Ipv4& ip);
// The answer to a device request that failed, from the engine's result of this thread: 504
// when `where` did not answer, 502 when it refused or answered badly.
ApiReply DeviceRequestFailure(std::string_view what, std::string_view where);
// On the worker, before a request to the listed device of hardware address `mac` at `ip`:
// nullopt when the device at that address answers with that hardware address; otherwise the
// answer: 409 "rescan" naming both (the list is out of date), or the failure of the request.
std::optional<ApiReply> ListedAddressMismatch(const MacAddress& mac, const Ipv4& ip);

inline constexpr int kMaxScanSeconds = 60;

struct ServiceSettings {
  size_t queueBound = 64;  // jobs that may wait; beyond, 503 with Retry-After
  // How long a request may wait for its job to start; past it, 504 and nothing is sent.
  std::chrono::milliseconds deadline{10000};
  int scanPauseSliceMs = 5;  // how often a scan looks for waiting routes and status requests
  // Told of every scan that ends (on the worker): its number and the devices it listed.
  std::function<void(uint64_t id, size_t tx, size_t rx)> scanEnded{};
  // Told of scans and of every new version of the lists (on the worker), when set.
  std::shared_ptr<ServiceEvents> events{};
};

class DeviceService {
 public:
  explicit DeviceService(ServiceSettings settings = {});
  ~DeviceService();  // Stop()
  DeviceService(const DeviceService&) = delete;
  DeviceService& operator=(const DeviceService&) = delete;

  // Queues a scan of query rounds over `seconds` (0 to kMaxScanSeconds; one waiting scan is
  // shared by every request for one). Not waiting: 202 with the scan's state and "follow", the
  // path that shows it. Waiting: 200 with the state once it is done; 504 ("deadline") when the
  // scan has not ended by its deadline (it goes on).
  ApiReply Scan(int seconds, bool wait = true);
  // The latest scan asked for: {"id", "state": "none"|"queued"|"running"|"done", "seconds",
  // "requestedAt", "startedAt", "finishedAt", "tx", "rx", "generation"}.
  ApiReply ScanState() const;
  // The snapshot's listings (see DeviceSnapshot).
  ApiReply Devices() const;
  ApiReply Routes() const;
  std::shared_ptr<const DeviceSnapshot> Snapshot() const;
  // Routes receiver `rx` (hardware address) to `tx` (hardware address, name or channel), as
  // the lists of the snapshot name them. The receiver's channel is read from the device before
  // "already" is answered; `force` sends it in any case.
  ApiReply RouteReceiver(std::string_view rx, std::string_view tx, bool force = false);
  // {"modes": [names]} from the mode file.
  ApiReply Modes() const;
  // Runs the Update over the stored mode's rows against the lists of the last scan, after a
  // fresh scan of `scanSeconds` when that is above 0.
  // `dryRun`: compares and reports what would be sent, sends nothing, changes no list.
  ApiReply ApplyMode(const std::string& name, int scanSeconds, bool dryRun = false);
  // Link, video lock and HDCP mode of the listed device with this hardware address, once the
  // device at its address has confirmed that address (409 "rescan" when another answers).
  // `background`: behind every other device job (the status watch's reads).
  ApiReply Status(std::string_view mac, bool background = false);
  // Runs `job` on the worker within the deadline (a device request of another module).
  ApiReply RunDeviceJob(DeviceQueue::Job job, DeviceQueue::Fit fit) {
    return RunJob(std::move(job), fit);
  }
  // Queues a long job (a firmware upgrade, a site export or import) that runs alone, however
  // late it starts, and is not waited for; nullptr when the queue is full or stopping. Between
  // its device requests it calls RunBeside (or PauseLongJob), so routes and status requests
  // wait for it no longer than a scan.
  std::shared_ptr<DeviceQueue::Ticket> SubmitLongJob(DeviceQueue::Job job) {
    return queue_.Submit(std::move(job), DeviceQueue::Fit::kAlone,
                         DeviceQueue::Clock::time_point::max(), false);
  }
  // For the long job that runs (on the worker, or on a thread the worker waits for while it
  // runs the job): runs the first waiting route or status request; false once the service
  // is stopping, when the long job ends early.
  bool RunBeside() {
    queue_.RunOneBesideScan();
    return !queue_.Stopping();
  }
  // For a long job on the worker, between two devices: runs the waiting jobs that may run
  // beside a scan (routes, status), a bounded number; true when the service stops.
  bool PauseLongJob();
  // Makes `snapshot` the lists (on the worker, by a job that changed devices), telling the
  // events of the change.
  void PublishChange(std::shared_ptr<const DeviceSnapshot> snapshot) {
    Publish(std::move(snapshot));
  }
  // Jobs waiting for the worker now (not the one it runs).
  size_t WaitingJobs() const { return queue_.Waiting(); }
  // Ends the worker: waiting jobs answer 503, a running scan stops early. Before the link
  // shuts down.
  void Stop();

 private:
  struct ScanRecord;
  // Queues `job` and waits for it within the deadline.
  ApiReply RunJob(DeviceQueue::Job job, DeviceQueue::Fit fit, bool background = false);
  ApiReply RunScan(const std::shared_ptr<ScanRecord>& scan);  // on the worker
  void ScanOnWorker(int seconds);                             // on the worker
  void Publish(std::shared_ptr<const DeviceSnapshot> snapshot);
  ApiReply ScanReply(const ScanRecord& scan) const;  // under mutex_

  const ServiceSettings settings_;
  mutable std::mutex mutex_;  // the snapshot and the scan records
  std::shared_ptr<const DeviceSnapshot> snapshot_;
  std::shared_ptr<ScanRecord> latestScan_;
  std::shared_ptr<DeviceQueue::Ticket> waitingScan_;  // a scan queued, not yet started
  uint64_t scans_ = 0;
  DeviceQueue queue_;  // last: its worker stops before the rest goes
};

}  // namespace lumetra::api
