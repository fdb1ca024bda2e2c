/*
 * Runs a site export or import as a long job on the device worker and answers HTTP requests from
 * the record that job fills in. The request thread makes a Run, submits the job, stores the Run as
 * the latest of its kind and waits in Answer; the job moves it through Start, Progress and Finish,
 * whose notification wakes the waiters. Request threads and the worker meet in Shared, whose mutex
 * guards the records, and a job's results must be in its Run before Finish marks it ended. The
 * job's own ApiReply stays empty, since the answer is built from the Run.
 */
#include "api/site_endpoint.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/address_refusal_reply.h"
#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "api/listed_changes.h"
#include "operations/site_export.h"
#include "operations/site_import.h"
#include "protocol/engine.h"
#include "setup/address_policy.h"
#include "site/site_file.h"

namespace lumetra::api {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using WallClock = DeviceSnapshot::TimePoint::clock;

constexpr char kExportPath[] = "/api/v1/site/export";
constexpr char kImportPath[] = "/api/v1/site/import";
// Progress events of one run come at most this often (and once when it ends).
constexpr auto kProgressEvery = std::chrono::milliseconds(500);

// Export and Import give this while the snapshot's generation is still 0, since both work from the
// lists a scan leaves behind.
ApiReply NoListsReply() {
  return ErrorReply(kHttpConflict, "no_lists", "no scan has completed yet: scan first");
}

constexpr char kNothingSent[] = "; nothing was sent";

// What a device of the import took, written into the lists: its name, channel and device id,
// and the fixed address it restarts with.
void ListTaken(DeviceService& service, const operations::DeviceImport& r) {
  // Only lines with outcome kSent count, so a refused or failed change never reaches the lists. A
  // line with an empty group is a list field, while the address settings carry the group
  // "address.".
  bool name = false, channel = false, deviceId = false, address = false;
  for (const operations::ImportLine& l : r.lines) {
    if (l.outcome != operations::ImportOutcome::kSent) continue;
    if (l.group.empty()) {
      name = name || l.change.field == "name";
      channel = channel || l.change.field == "channel";
      deviceId = deviceId || l.change.field == "deviceId";
    } else if (l.group == "address." && l.change.field != "dhcp") {
      address = true;
    }
  }
  const site::SiteDevice& wanted = *r.wanted;
  // A device switched to DHCP gets an address the file cannot tell, so its listed one stays as it
  // is.
  address = address && wanted.address && !wanted.address->dhcp;
  if (!name && !channel && !deviceId && !address) return;
  PublishDeviceEdit(service, wanted.mac, [&](DeviceInfo& d) {
    if (name) {
      const std::string& bytes = wanted.name.Bytes();
      // The whole array is zeroed first because the copy writes no more than the new name's bytes:
      // "Bar" over "Lobby-East" would otherwise read "Barby-East". A name longer than the array is
      // cut to its size.
      std::fill(std::begin(d.name), std::end(d.name), '\0');
      std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof d.name), d.name);
    }
    if (channel) d.groupId = wanted.groupId;
    if (deviceId) d.deviceId = wanted.deviceId;
    if (address) std::copy(wanted.address->ip.begin(), wanted.address->ip.end(), d.ipAddress);
  });
}

}  // namespace

// The record of one run, shared by the job, the waiting requests and Shared. The kind and the
// options (dryRun, force, withSetup) are set before the job is submitted and stay unchanged, so
// the job reads those without the mutex; what changes later is read and written under it.
struct SiteRuns::Run {
  // The order is that of kNames in StateName, which is indexed by the enum's value: a new state
  // needs its name at the same place. Ended() counts every state but kQueued and kRunning as
  // final.
  enum class State { kQueued, kRunning, kDone, kRefused, kStopped };

  uint64_t id = 0;
  bool import = false;
  bool dryRun = false, force = false, withSetup = false;
  State state = State::kQueued;
  DeviceSnapshot::TimePoint createdAt = WallClock::now();
  // startedAt stays empty until Start succeeds. Answer relies on this to tell a run stopped in the
  // queue (503) from one stopped halfway, which has results to show.
  std::optional<DeviceSnapshot::TimePoint> startedAt, finishedAt;
  size_t total = 0, done = 0;
  bool stopAsked = false;
  Clock::time_point lastEvent{};
  // Import: every difference with its result, each device's result, what went wrong on the
  // way, and once done the summary; the refusal when it sent nothing.
  json changes = json::array(), devices = json::array(), problems = json::array();
  // Null until the import has gone through its devices, and still null in a refused run.
  json summary = nullptr;
  std::optional<ApiReply> refusal;
  // Export, once done: the file as text when every device was read, else the file with the
  // unread settings null and the devices that could not be read.
  std::shared_ptr<const std::string> file;
  json partial = nullptr, unread = json::array();

  bool Ended() const { return state != State::kQueued && state != State::kRunning; }
  const char* StateName() const {
    static constexpr const char* kNames[] = {"queued", "running", "done", "refused", "stopped"};
    return kNames[static_cast<int>(state)];
  }
};

// Held by shared_ptr both in SiteRuns and in each submitted job, so a job that outlives SiteRuns
// still has its mutex, records and event log.
struct SiteRuns::Shared {
  std::shared_ptr<EventLog> events;
  mutable std::mutex mutex;
  std::condition_variable ended;
  // A new run replaces one here only after that one has ended, so at most one import and one
  // export are queued or running at a time.
  std::shared_ptr<Run> latestImport, latestExport;
  uint64_t runs = 0;
  bool serverStopping = false;  // requests wait no longer

  static const char* Kind(const Run& run) { return run.import ? "import" : "export"; }

  // The latest import's or export's state as GET shows it; 404 before the first.
  ApiReply LatestState(bool import) const {
    std::lock_guard lock(mutex);
    const std::shared_ptr<Run>& latest = import ? latestImport : latestExport;
    const std::string kind = import ? "import" : "export";
    if (!latest) {
      return ErrorReply(kHttpNotFound, "no_" + kind, "no " + kind + " has been asked for yet");
    }
    return {kHttpOk, StateJson(*latest)};
  }

  // The run's state as GET shows it (under mutex).
  json StateJson(const Run& run) const {
    json state = {{"id", run.id},
                  {"state", run.StateName()},
                  {"createdAt", UtcTimeText(run.createdAt)},
                  {"startedAt", UtcTimeJson(run.startedAt)},
                  {"finishedAt", UtcTimeJson(run.finishedAt)},
                  {"total", run.total},
                  {"done", run.done}};
    if (run.import) {
      state["dryRun"] = run.dryRun;
      state["force"] = run.force;
      state["changes"] = run.changes;
      state["devices"] = run.devices;
      state["problems"] = run.problems;
      state["summary"] = run.summary;
      if (run.refusal) state["refusal"] = run.refusal->body;
    } else {
      state["withSetup"] = run.withSetup;
      // While an export is under way "site" and "unread" are left out altogether. After it, "site"
      // comes from the finished text or from the partial file; an export stopped in the queue has
      // neither and shows null.
      if (run.Ended()) {
        state["site"] = run.file ? json::parse(*run.file) : run.partial;
        state["unread"] = run.unread;
      }
    }
    return state;
  }

  // An event of the run's progress: always when it ends, else at most every kProgressEvery.
  void Tell(Run& run, bool force) {
    // Callers hold the mutex, which keeps lastEvent and the values sent consistent. A null event
    // log turns events off.
    if (!events) return;
    const Clock::time_point now = Clock::now();
    // A skipped event loses nothing lasting, as run.done is already updated. With the start told
    // at 0 ms, progress at 200 ms is silent and the next at 500 ms or later is sent with the
    // newest count.
    if (!force && now - run.lastEvent < kProgressEvery) return;
    run.lastEvent = now;
    json data = {
        {"id", run.id}, {"state", run.StateName()}, {"total", run.total}, {"done", run.done}};
    if (run.import) {
      data["dryRun"] = run.dryRun;
      data["summary"] = run.summary;
    }
    // A refused or stopped run ends with ".done" as well; the event's "state" tells them apart.
    events->Add(std::string("site.") + Kind(run) + (run.Ended() ? ".done" : ".progress"), data);
  }

  // False: the run ended before it started (lumetrad stopped), and must not run now.
  bool Start(Run& run, size_t total) {
    std::lock_guard lock(mutex);
    // Stop may have marked the run while it sat in the queue. Checking and setting the state under
    // one lock leaves no gap in which a stopped run could still start.
    if (run.Ended()) return false;
    run.state = Run::State::kRunning;
    run.startedAt = WallClock::now();
    run.total = total;
    Tell(run, true);
    return true;
  }
  void Progress(Run& run, size_t done) {
    std::lock_guard lock(mutex);
    run.done = done;
    Tell(run, false);
  }
  // Takes the mutex itself, so the caller must have released it. Results go into the run before
  // this call, because a waiter may read them as soon as the state is final.
  void Finish(Run& run, Run::State state) {
    {
      std::lock_guard lock(mutex);
      run.state = state;
      run.finishedAt = WallClock::now();
      Tell(run, true);
    }
    ended.notify_all();
  }
  bool StopAsked(const Run& run) const {
    std::lock_guard lock(mutex);
    return run.stopAsked;
  }
};

SiteRuns::SiteRuns(DeviceService& service, std::shared_ptr<EventLog> events,
                   std::chrono::milliseconds answerWait)
    : service_(service), shared_(std::make_shared<Shared>()), answerWait_(answerWait) {
  shared_->events = std::move(events);
}

// A run still going on holds the shared state itself; it ends on its own or as the service
// stops.
SiteRuns::~SiteRuns() = default;

ApiReply SiteRuns::Answer(const std::shared_ptr<Run>& run) {
  // The caller must not hold the mutex, or this would deadlock. The wait gives it up so the job
  // can go on, then takes it again, so the whole reply is built from one consistent state. A run
  // that has already ended is answered without waiting.
  std::unique_lock lock(shared_->mutex);
  shared_->ended.wait_for(lock, answerWait_,
                          [&] { return run->Ended() || shared_->serverStopping; });
  if (run->state == Run::State::kStopped && !run->startedAt) {
    return ErrorReply(kHttpServiceUnavailable, "stopping", "lumetrad is stopping");
  }
  if (!run->Ended()) {
    ApiReply reply{kHttpAccepted, shared_->StateJson(*run)};
    const char* path = run->import ? kImportPath : kExportPath;
    reply.body["follow"] = path;
    reply.headers.emplace_back("Location", path);
    return reply;
  }
  if (!run->import) {
    // The reply shares the finished text instead of copying it; the string is const, so several
    // requests can hold it at once.
    if (run->file) {
      ApiReply reply;
      reply.text = run->file;
      return reply;
    }
    ApiReply reply = ErrorReply(kHttpBadGateway, "site_unread",
                                "some settings could not be read; they are null in \"site\"");
    reply.body["unread"] = run->unread;
    reply.body["site"] = run->partial;
    return reply;
  }
  json body = shared_->StateJson(*run);
  // This comes before the summary is looked at: a refused run's summary is null, and value()
  // throws on a null json.
  if (run->refusal) {
    body["error"] = run->refusal->body["error"];
    body["code"] = "site_refused";
    return {kHttpConflict, std::move(body)};
  }
  // An import stopped halfway without a failure passes this test and gets 200; its "state" is then
  // "stopped" and "notGoneThrough" tells how many devices were left.
  if (run->summary.value("failed", 0) > 0) {
    body["error"] = "some devices did not take the file (see \"devices\" and \"changes\")";
    body["code"] = "import_failed";
    return {kHttpBadGateway, std::move(body)};
  }
  return {kHttpOk, std::move(body)};
}

void SiteRuns::Stop() {
  {
    std::lock_guard lock(shared_->mutex);
    // Wakes the requests in Answer even though their run goes on, and keeps later ones from
    // waiting.
    shared_->serverStopping = true;
    // A run still waiting for the device worker never starts now: its record says so.
    for (const std::shared_ptr<Run>& run : {shared_->latestImport, shared_->latestExport}) {
      if (!run || run->state != Run::State::kQueued) continue;
      run->state = Run::State::kStopped;
      run->finishedAt = WallClock::now();
      shared_->Tell(*run, true);
    }
  }
  shared_->ended.notify_all();
}

// --- Export ---------------------------------------------------------------------------------

ApiReply SiteRuns::Export(bool withSetup) {
  if (service_.Snapshot()->generation() == 0) return NoListsReply();
  std::shared_ptr<Run> run;
  {
    // Held across the submit: a worker that takes the job at once blocks in Start until the id and
    // latestExport are set. SubmitLongJob therefore must not run the job on this thread.
    std::lock_guard guard(shared_->mutex);
    const std::shared_ptr<Run>& latest = shared_->latestExport;
    if (latest && !latest->Ended()) {
      if (latest->withSetup != withSetup) {
        return ErrorReply(kHttpConflict, "export_running",
                          std::string("an export ") + (latest->withSetup ? "with" : "without") +
                              " the setup fields runs; see " + kExportPath);
      }
      run = latest;  // the same export: this request waits for it too
    } else {
      run = std::make_shared<Run>();
      run->withSetup = withSetup;
      // The job holds shared and run by shared_ptr but the service by reference, so the service
      // must outlive the job. It does not capture this.
      const auto ticket =
          service_.SubmitLongJob([shared = shared_, run, &service = service_]() -> ApiReply {
            // The registry holds the lists of the last scan; no scan runs during this job.
            operations::FoundSite found = operations::ListedSite();
            if (!shared->Start(*run, found.devices.size())) return {};
            operations::ExportReads reads;
            reads.withSetup = run->withSetup;
            reads.progress = [&](size_t done) { shared->Progress(*run, done); };
            // Returning true ends the reading early; ReadSiteSettings then reports fewer devices
            // than were found.
            reads.stop = [&] { return service.PauseLongJob(); };
            const size_t read = operations::ReadSiteSettings(found, reads);
            const site::Json document = operations::ExportDocument(found, run->withSetup);
            json unread = json::array();
            // found.devices and found.site.devices are parallel: the same index means the same
            // device.
            for (size_t i = 0; i < found.devices.size(); ++i) {
              if (found.devices[i].failedReads.empty()) continue;
              unread.push_back({{"mac", FormatMac(found.site.devices[i].mac)},
                                {"failed", found.devices[i].failedReads}});
            }
            {
              std::lock_guard lock(shared->mutex);
              run->done = read;
              // The plain file needs both conditions. With 12 devices, a stop after 5 gives a
              // partial file and "stopped"; all 12 gone through with one failed read gives a
              // partial file and "done". Answer sends 502 for both.
              if (unread.empty() && read == found.devices.size()) {
                // Readable by people and by diff, as lumetractl writes it.
                run->file = std::make_shared<const std::string>(
                    document.dump(2, ' ', false, site::Json::error_handler_t::replace) + "\n");
              } else {
                // Going through text turns the site::Json document into the json type kept in the
                // run. The replace handler puts U+FFFD for invalid UTF-8, where the default would
                // throw.
                run->partial = json::parse(
                    document.dump(-1, ' ', false, site::Json::error_handler_t::replace));
                run->unread = std::move(unread);
              }
            }
            shared->Finish(*run,
                           read == found.devices.size() ? Run::State::kDone : Run::State::kStopped);
            return {};
          });
      // When the queue takes no job, the new run is dropped before it is stored: the latest export
      // stays the earlier one and no id is used up.
      if (!ticket) return QueueFullReply();
      run->id = ++shared_->runs;
      shared_->latestExport = run;
    }
  }
  return Answer(run);
}

ApiReply SiteRuns::ExportState() const {
  return shared_->LatestState(false);
}

// --- Import ---------------------------------------------------------------------------------

ApiReply SiteRuns::Import(const json& body) {
  for (const auto& [key, value] : body.items()) {
    if (key != "site" && key != "dryRun" && key != "force") {
      return ErrorReply(kHttpBadRequest, "bad_field",
                        "unknown field \"" + key + "\": site, dryRun or force");
    }
    // Checked here because value("dryRun", false) further down throws on a member of another type.
    if (key != "site" && !value.is_boolean()) {
      return ErrorReply(kHttpBadRequest, "bad_field", "\"" + key + "\" must be true or false");
    }
  }
  // contains comes first, since operator[] on a const json must not be given a missing key. It is
  // false for a body that is no object, so such a body ends here at the latest.
  if (!body.contains("site") || !body["site"].is_object()) {
    return ErrorReply(kHttpBadRequest, "bad_field",
                      "\"site\" must be the site file's object, as GET /api/v1/site gives it");
  }
  // The file's own checks, as lumetractl import reads a file: nothing is sent from a file
  // that fails one.
  std::string error;
  auto wanted = site::ReadSiteFile(body["site"].dump(), &error);
  if (!wanted) return ErrorReply(kHttpBadRequest, "bad_site", error + "; nothing was sent");
  // A clash inside the file is a bad request (400), whatever devices are listed. Clashes with the
  // listed devices show only in the job's plan and give 409.
  if (const auto clash = operations::CheckFileAddresses(*wanted)) {
    return AddressRefusalReply(*clash, kHttpBadRequest, "address_refused", kNothingSent);
  }
  if (service_.Snapshot()->generation() == 0) return NoListsReply();

  std::shared_ptr<Run> run;
  {
    std::lock_guard guard(shared_->mutex);
    // Unlike an export, a second import never joins the running one, as its file or options may
    // differ.
    if (shared_->latestImport && !shared_->latestImport->Ended()) {
      return ErrorReply(kHttpConflict, "import_running",
                        std::string("an import runs; see ") + kImportPath);
    }
    run = std::make_shared<Run>();
    run->import = true;
    run->dryRun = body.value("dryRun", false);
    run->force = body.value("force", false);
    const auto ticket = service_.SubmitLongJob([shared = shared_, run, &service = service_,
                                                file = std::move(*wanted)]() -> ApiReply {
      // Against the lists of the last scan: the registry holds them, no scan runs now.
      operations::FoundSite found = operations::ListedSite();
      const std::vector<ScannedDevice> scan = ScannedDevices();
      const operations::ImportPlan plan = operations::PlanImport(found, file, scan, run->force);
      const site::SiteComparison& comparison = plan.comparison;
      // The total is the matched devices alone; those missing from the lists or from the file add
      // nothing to the progress.
      if (!shared->Start(*run, comparison.matched.size())) return ApiReply{};
      // Stores the refusal in its own locked block, because Finish locks the same mutex, and
      // before Finish, because Answer reads it once the run has ended.
      const auto refuse = [&](ApiReply reply) {
        {
          std::lock_guard lock(shared->mutex);
          run->refusal = std::move(reply);
        }
        shared->Finish(*run, Run::State::kRefused);
        return ApiReply{};
      };
      if (!plan.contradictions.empty()) {
        ApiReply reply = ErrorReply(kHttpConflict, "site_contradicts",
                                    "the file does not fit the listed devices; nothing was sent");
        reply.body["problems"] = plan.contradictions;
        return refuse(std::move(reply));
      }
      // Every new address is checked before anything is sent.
      if (const auto& refused = plan.refused) {
        ApiReply reply =
            AddressRefusalReply(refused->refusal, kHttpConflict, "address_refused", kNothingSent);
        reply.body["mac"] = FormatMac(refused->mac);
        return refuse(std::move(reply));
      }

      // Locks for itself, so the callbacks that use it must not hold the mutex already.
      const auto problem = [&](std::string text) {
        std::lock_guard lock(shared->mutex);
        run->problems.push_back(std::move(text));
      };
      operations::ImportRun steps;
      steps.dryRun = run->dryRun;
      steps.force = run->force;
      steps.requestFailed = [&](const std::string& request, const std::string& target) {
        // While the engine's result is still this request's own.
        problem(DeviceRequestFailure(request, target).body["error"].get<std::string>());
      };
      steps.problem = problem;
      steps.refused = [&](const MacAddress& mac, const AddressRefusal& refusal) {
        problem(FormatMac(mac) + ": " + refusal.Message() + "; it was sent nothing");
      };
      // Two ways to stop: the service through PauseLongJob, or a client through StopImport.
      // PauseLongJob stands first so that it is called every time.
      steps.stop = [&] { return service.PauseLongJob() || shared->StopAsked(*run); };
      steps.progress = [&](size_t done) { shared->Progress(*run, done); };
      steps.done = [&](const operations::DeviceImport& r) {
        // Done before the mutex is taken, so the lists are published without holding up requests
        // that read the run. A dry run leaves the lists alone.
        if (!run->dryRun) ListTaken(service, r);
        const std::string mac = FormatMac(r.found->mac);
        const char* kind = site::KindName(r.found->kind);
        std::lock_guard lock(shared->mutex);
        // "field" joins group and name: "name" for a list field, "address.dhcp" for an address
        // setting.
        for (const operations::ImportLine& l : r.lines) {
          json change = {{"mac", mac},
                         {"kind", kind},
                         {"name", r.found->name.Display()},
                         {"field", l.group + l.change.field},
                         {"from", l.change.before},
                         {"to", l.change.after}};
          if (!run->dryRun) change["result"] = operations::ImportOutcomeName(l.outcome);
          run->changes.push_back(std::move(change));
        }
        run->devices.push_back(
            {{"mac", mac},
             {"kind", kind},
             {"ip", FormatIpv4(r.where->ip)},
             {"result", r.readFailed && r.lines.empty() ? "failed" : r.Result()}});
      };
      const operations::ImportCounts counts =
          operations::ImportDevices(found, comparison, scan, steps);
      json missing = json::array(), extra = json::array();
      for (const site::SiteDevice* d : comparison.missing) missing.push_back(FormatMac(d->mac));
      for (const site::SiteDevice* d : comparison.extra) extra.push_back(FormatMac(d->mac));
      const size_t total = comparison.matched.size();
      {
        // done and summary change together under one lock, so a reader never sees the final
        // summary with an older count.
        std::lock_guard lock(shared->mutex);
        run->done = counts.done;
        run->summary = {{run->dryRun ? "toChange" : "changed", counts.changed},
                        {"unchanged", counts.unchanged},
                        {"failed", counts.failed},
                        {"notFound", std::move(missing)},
                        {"notInFile", std::move(extra)},
                        {"notGoneThrough", total - counts.done}};
      }
      // Fewer devices done than matched means the run was stopped: with 10 matched and 7 done,
      // "notGoneThrough" is 3 and the state "stopped".
      shared->Finish(*run, counts.done == total ? Run::State::kDone : Run::State::kStopped);
      return {};
    });
    if (!ticket) return QueueFullReply();
    run->id = ++shared_->runs;
    shared_->latestImport = run;
  }
  return Answer(run);
}

ApiReply SiteRuns::ImportState() const {
  return shared_->LatestState(true);
}

ApiReply SiteRuns::StopImport() {
  std::lock_guard lock(shared_->mutex);
  const std::shared_ptr<Run>& run = shared_->latestImport;
  if (!run || run->Ended()) {
    return ErrorReply(kHttpConflict, "no_import_running", "no import runs now");
  }
  // Only a request to stop: the state stays queued or running in this reply, and the run ends once
  // the job next asks steps.stop.
  run->stopAsked = true;
  ApiReply reply{kHttpAccepted, shared_->StateJson(*run)};
  reply.body["follow"] = kImportPath;
  return reply;
}

}  // namespace lumetra::api
