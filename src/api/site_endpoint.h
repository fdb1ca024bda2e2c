// The site file over HTTP: its export (GET /site: the listed devices' list fields, the address
// settings read from each and, when asked for, the setup page's fields, as lumetractl export
// writes them) and its import (POST /site/import: the file checked and sent as lumetractl
// import does, against the lists of the last scan). Both go device after device, which for a
// large site or silent devices takes longer than a request may wait, so each runs in the
// background as one long job of the device service's queue, with its state at GET
// /site/export or /site/import and as events (site.export.progress and site.export.done,
// site.import.progress and site.import.done). The request that starts a run waits for it up to
// `answerWait`: a run done by then is answered whole; otherwise 202 with the state so far,
// "follow" and a Location header. Between two devices the job lets the requests that may run
// beside a scan (routes, status) pass; other device work waits for it.
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "api/api_reply.h"
#include "api/event_log.h"

namespace lumetra::api {

class DeviceService;

// The longest site file POST /site/import takes (1,000 devices with their setup fields take
// about 700 KiB).
inline constexpr size_t kMaxSiteImportBytes = 2 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kSiteAnswerWait{8000};

class SiteRuns {
 public:
  SiteRuns(DeviceService& service, std::shared_ptr<EventLog> events,
           std::chrono::milliseconds answerWait = kSiteAnswerWait);
  ~SiteRuns();
  SiteRuns(const SiteRuns&) = delete;
  SiteRuns& operator=(const SiteRuns&) = delete;

  // GET /site: 200 with the site file; 502 site_unread when a device's settings could not be
  // read, with the file (those settings null) in "site" and the devices in "unread"; 409
  // no_lists before the first scan, export_running while an export with the other withSetup
  // runs (one of the same joins it); 202 with the export's state while it runs on.
  ApiReply Export(bool withSetup);
  // GET /site/export: the latest export's state; once done with "site" and "unread".
  ApiReply ExportState() const;

  // POST /site/import with {"site": FILE, "dryRun": bool, "force": bool}: 400 bad_site (the
  // file's own check) or address_refused (two devices given one address), nothing sent; 409
  // no_lists, import_running; then the import's record: 200 done (nothing failed), 502
  // import_failed (a device failed), 409 site_refused (the file contradicts the devices or the
  // address policy refused a new address: nothing sent), 202 while it runs on.
  ApiReply Import(const nlohmann::json& body);
  // GET /site/import: the latest import's record (404 no_import before the first).
  ApiReply ImportState() const;
  // DELETE /site/import: the running import stops before its next device (202); 409 when
  // none runs.
  ApiReply StopImport();

  // As the server stops: the requests waiting for a run answer now (202), and the runs that
  // have started go on; one still waiting for the device worker ends "stopped", never run.
  void Stop();

 private:
  struct Run;
  struct Shared;
  ApiReply Answer(const std::shared_ptr<Run>& run);

  DeviceService& service_;
  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds answerWait_;
};

}  // namespace lumetra::api
