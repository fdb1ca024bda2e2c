// Firmware upgrades over HTTP against the simulator: an image uploaded to one device or to
// several, followed as a job to its end and through its events, refused before its body is read
// when it cannot be used, failing on a refusing device and on one whose answers are unusable,
// stopped by DELETE, and leaving routes and status requests free while it runs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/job_table.h"
#include "api_fixture.h"
#include "event_reader.h"
#include "raw_http.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra::api::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr char kImageType[] = "application/octet-stream";
constexpr size_t kRx0 = ApiTest::kTx;  // the first receiver
constexpr size_t kRx1 = ApiTest::kTx + 1;

std::string Image(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string image(size, '\0');
  for (char& c : image) c = static_cast<char>(random() & 0xFF);
  return image;
}

std::string Received(size_t device) {
  const auto& image = ApiTest::Sim().Device(device).upgrade.image;
  return {image.begin(), image.end()};
}

// The files this process has open in `folder`.
size_t OpenFilesIn(const std::string& folder) {
  size_t open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(folder + "/", 0) == 0) ++open;
  }
  return open;
}

class FirmwareEndpointsTest : public ApiTest {
 protected:
  static std::string DevicePath(size_t device, const std::string& image) {
    return "/api/v1/devices/" + Hex(device) + "/firmware?image=" + image;
  }
  // Posts the image; the job's id (0 on failure, with the test failed).
  static uint64_t Start(httplib::Client& c, const std::string& path, const std::string& image) {
    const auto r = c.Post(path, image, kImageType);
    if (!r) {
      ADD_FAILURE() << "no answer to " << path;
      return 0;
    }
    EXPECT_EQ(r->status, 202) << r->body;
    const json body = Body(r);
    const uint64_t id = body["job"].value("id", uint64_t{0});
    EXPECT_EQ(body["follow"], "/api/v1/jobs/" + std::to_string(id));
    EXPECT_EQ(r->get_header_value("Location"), body["follow"]);
    EXPECT_EQ(body["job"]["kind"], "upgrade");
    EXPECT_EQ(body["job"]["totalBytes"], image.size() * body["job"]["devices"].size());
    return id;
  }
  static json Job(httplib::Client& c, uint64_t id) {
    return Body(c.Get("/api/v1/jobs/" + std::to_string(id)));
  }
  // The job once it has ended (or as it was after 20 s).
  static json Ended(httplib::Client& c, uint64_t id) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    json job;
    for (;;) {
      job = Job(c, id);
      const std::string state = job.value("state", "");
      if ((state != "queued" && state != "running") || Clock::now() > until) return job;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  static std::string Head(const ApiServer& server, const std::string& path,
                          const std::string& headers) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
           "\r\n" + headers + "\r\n";
  }
};

TEST_F(FirmwareEndpointsTest, AnImageReachesTheDeviceThroughAJobAndItsEvents) {
  // A server of its own, so that its upload folder is this test's.
  ::lumetra::testing::TempFolder temp;
  const char* tmpdirBefore = std::getenv("TMPDIR");
  const std::string restore = tmpdirBefore ? tmpdirBefore : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  auto server = StartServer({});
  // The server took its upload folder's place as it started.
  restore.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", restore.c_str(), 1);
  ASSERT_NE(server, nullptr);
  auto c = Client(*server);
  EventReader events(server->port());
  ASSERT_TRUE(events.WaitConnected());

  const std::string image = Image(3 * kFirmwareChunkSize + 100, 1);
  const auto began = Clock::now();
  const uint64_t id = Start(c, DevicePath(kRx0, "rx"), image);
  ASSERT_NE(id, 0u);

  // The image waits in a private folder of lumetrad's, in a file without a name.
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    folders.push_back(entry.path());
  }
  ASSERT_EQ(folders.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(folders[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_empty(folders[0]));

  const json job = Ended(c, id);
  const auto took = Clock::now() - began;
  EXPECT_EQ(job["state"], "done") << job.dump();
  EXPECT_EQ(job["image"], "rx");
  EXPECT_EQ(job["bytesSent"], image.size());
  ASSERT_EQ(job["devices"].size(), 1u);
  const json& device = job["devices"][0];
  EXPECT_EQ(device["mac"], Hex(kRx0));
  EXPECT_EQ(device["state"], "done");
  EXPECT_EQ(device["bytesSent"], image.size());
  EXPECT_EQ(device["totalBytes"], image.size());
  EXPECT_EQ(device["result"], "Firmware Upgrade Is Success!");
  EXPECT_EQ(device["message"], "");
  EXPECT_TRUE(job["finishedAt"].is_string());
  EXPECT_EQ(Received(kRx0), image);
  // The file went with the job; the listing still shows the job.
  EXPECT_EQ(OpenFilesIn(folders[0].string()), 0u);
  const json list = Body(c.Get("/api/v1/jobs"));
  ASSERT_TRUE(list["jobs"].is_array());
  EXPECT_EQ(list["jobs"].back(), job);

  // The stream told its progress and its end, the end with the record GET gives.
  const auto done = events.WaitFor("job.done", [&](const json& d) { return d["id"] == id; });
  ASSERT_TRUE(done);
  EXPECT_EQ(done->data, job);
  const auto progress =
      events.WaitFor("job.progress", [&](const json& d) { return d["id"] == id; });
  ASSERT_TRUE(progress);
  EXPECT_LT(progress->id, done->id);
  size_t progressEvents = 0;
  for (const SseEvent& e : events.Events()) {
    if (e.type == "job.progress" && e.data["id"] == id) ++progressEvents;
  }
  // One at the start and at most one per kJobProgressEvery after it.
  EXPECT_GE(progressEvents, 1u);
  EXPECT_LE(progressEvents, 1 + static_cast<size_t>(took / kJobProgressEvery) + 1);
  events.Close();

  // The folder goes with the server.
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(folders[0]));
}

TEST_F(FirmwareEndpointsTest, BadUploadsAreRefusedBeforeTheirBodyIsRead) {
  const std::string octets = "Content-Type: application/octet-stream\r\n";
  const std::string length = "Content-Length: 20000\r\n";
  const std::string rx = "/api/v1/devices/" + Hex(kRx0) + "/firmware";
  const std::string tx = "/api/v1/devices/" + Hex(0) + "/firmware";
  struct Case {
    const char* name;
    std::string path;
    std::string headers;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"no image kind", rx, octets + length, 400, "bad_image"},
      {"unknown image kind", rx + "?image=tv", octets + length, 400, "bad_image"},
      {"Tx image to a receiver", rx + "?image=tx", octets + length, 400, "wrong_image"},
      {"encoder image to a receiver", rx + "?image=encoder", octets + length, 400, "wrong_image"},
      {"Rx image to a transmitter", tx + "?image=rx", octets + length, 400, "wrong_image"},
      {"unknown device", "/api/v1/devices/0E0000000001/firmware?image=rx", octets + length, 404,
       "no_such_device"},
      {"not a hardware address", "/api/v1/devices/nope/firmware?image=rx", octets + length, 400,
       "bad_mac"},
      {"JSON body", rx + "?image=rx", "Content-Type: application/json\r\n" + length, 415,
       "unsupported_media_type"},
      {"no type", rx + "?image=rx", length, 415, "unsupported_media_type"},
      {"no length (chunks)", rx + "?image=rx", octets + "Transfer-Encoding: chunked\r\n", 411,
       "length_required"},
      {"over 64 MiB", rx + "?image=rx", octets + "Content-Length: 67108865\r\n", 413,
       "body_too_large"},
      {"empty image", rx + "?image=rx", octets + "Content-Length: 0\r\n", 400, "empty_image"},
      {"many: no devices", "/api/v1/upgrades?image=rx", octets + length, 400, "bad_devices"},
      {"many: one unknown", "/api/v1/upgrades?image=rx&devices=" + Hex(kRx0) + ",0E0000000001",
       octets + length, 404, "no_such_device"},
      {"many: one of the wrong family",
       "/api/v1/upgrades?image=rx&devices=" + Hex(kRx0) + "," + Hex(0), octets + length, 400,
       "wrong_image"},
      {"many: bad keepGoing", "/api/v1/upgrades?image=rx&keepGoing=yes&devices=" + Hex(kRx0),
       octets + length, 400, "bad_field"},
  };
  const size_t jobsBefore = Body(Client().Get("/api/v1/jobs"))["jobs"].size();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Only the head goes: an answer means the body was not waited for.
    RawConnection raw(server_->port());
    ASSERT_TRUE(raw.Send(Head(*server_, k.path, k.headers)));
    const auto answer = raw.Answer(std::chrono::seconds(3));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, k.status) << answer->body;
    EXPECT_EQ(json::parse(answer->body, nullptr, false).value("code", ""), k.code);
    EXPECT_TRUE(raw.ClosedByServer());
  }
  // A body cut short makes no job either.
  {
    RawConnection raw(server_->port());
    ASSERT_TRUE(raw.Send(Head(*server_, rx + "?image=rx", octets + length) + Image(100, 2)));
  }
  auto c = Client();
  EXPECT_EQ(Body(c.Get("/api/v1/jobs"))["jobs"].size(), jobsBefore);
  for (size_t d = 0; d < kTx + kRx; ++d) EXPECT_TRUE(RequestsTo(d, kCmdFirmwareChunk).empty());

  // Jobs that are not there.
  for (const char* id : {"999999", "abc", "-1"}) {
    SCOPED_TRACE(id);
    const auto r = c.Get(std::string("/api/v1/jobs/") + id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(Body(r)["code"], "no_such_job");
    const auto d = c.Delete(std::string("/api/v1/jobs/") + id, "{}", "application/json");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->status, 404);
  }
}

TEST_F(FirmwareEndpointsTest, FailingDevicesEndTheJobWithTheirResult) {
  constexpr int32_t kNoStatus = -1;  // the device never reported one
  struct Case {
    const char* name;
    devsim::DeviceFaults faults;
    int32_t status;
    const char* result;
    const char* message;  // a part of it
    uint64_t bytesSent;
  };
  const Case cases[] = {
      {"refusing",
       {.refuseChunkIndex = 1, .refuseCode = 242},
       242,
       "Wrong Upload Position!",
       "refused by",
       kFirmwareChunkSize},
      // Its answer to the hardware address request before the first chunk is unusable too.
      {"answers unusable",
       {.replyIdOverride = 0xFFFE},
       kNoStatus,
       "",
       "refused or bad answer to the hardware address request",
       0},
      // A silent device is found silent before anything is sent to it.
      {"silent", {.silent = true}, kNoStatus, "", "no answer to the hardware address request", 0},
      {"upgrade fails",
       {.upgradeFails = true},
       3,
       "Firmware Upgrade Is Failed!",
       "reported that the upgrade failed",
       2 * kFirmwareChunkSize + 1},
  };
  auto c = Client();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Sim().SetFaults(kRx0, k.faults);
    const uint64_t id = Start(c, DevicePath(kRx0, "rx"), Image(2 * kFirmwareChunkSize + 1, 3));
    const json job = Ended(c, id);
    EXPECT_EQ(job["state"], "failed") << job.dump();
    const json& device = job["devices"][0];
    EXPECT_EQ(device["state"], "failed");
    if (k.status == kNoStatus) {
      EXPECT_TRUE(device["status"].is_null());
    } else {
      EXPECT_EQ(device["status"], k.status);
    }
    EXPECT_EQ(device["result"], k.result);
    EXPECT_NE(device["message"].get<std::string>().find(k.message), std::string::npos)
        << device["message"];
    EXPECT_EQ(device["bytesSent"], k.bytesSent);
    Sim().SetFaults(kRx0, {});
  }
}

TEST_F(FirmwareEndpointsTest, ManyDevicesOneAfterAnother) {
  auto c = Client();
  const std::string image = Image(kFirmwareChunkSize + 7, 4);
  const std::string both = Hex(kRx0) + "," + Hex(kRx1);
  // Both upgraded, each with the whole image; a device named twice is upgraded once.
  const uint64_t id =
      Start(c, "/api/v1/upgrades?image=rx&devices=" + both + "," + Hex(kRx0), image);
  json job = Ended(c, id);
  EXPECT_EQ(job["state"], "done") << job.dump();
  ASSERT_EQ(job["devices"].size(), 2u);
  EXPECT_EQ(job["devices"][0]["mac"], Hex(kRx0));
  EXPECT_EQ(job["devices"][1]["mac"], Hex(kRx1));
  EXPECT_EQ(job["bytesSent"], 2 * image.size());
  EXPECT_EQ(Received(kRx0), image);
  EXPECT_EQ(Received(kRx1), image);

  // The first one refuses: without keepGoing the second is not attempted, with it it is.
  for (const bool keepGoing : {false, true}) {
    SCOPED_TRACE(keepGoing);
    Sim().SetFaults(kRx0, {.refuseChunkIndex = 0, .refuseCode = 241});
    Sim().ClearRequests();
    const uint64_t next =
        Start(c, "/api/v1/upgrades?image=rx&devices=" + both + (keepGoing ? "&keepGoing=true" : ""),
              image);
    job = Ended(c, next);
    EXPECT_EQ(job["state"], "failed") << job.dump();
    EXPECT_EQ(job["devices"][0]["state"], "failed");
    EXPECT_EQ(job["devices"][1]["state"], keepGoing ? "done" : "not attempted");
    EXPECT_EQ(RequestsTo(kRx1, kCmdFirmwareChunk).empty(), !keepGoing);
    Sim().SetFaults(kRx0, {});
  }
}

// Before its first chunk each device confirms that it is the one listed at its address; one
// that is not fails with both addresses named and is sent nothing, the others go on.
TEST_F(FirmwareEndpointsTest, OnlyTheListedDeviceAtAnAddressIsSentTheImage) {
  auto c = Client();
  const std::string image = Image(kFirmwareChunkSize + 3, 6);
  const MacAddress listed = Mac(kRx0);
  const std::string listedHex = Hex(kRx0), secondHex = Hex(kRx1);
  const MacAddress other{0x0E, 0x00, 0x00, 0x00, 0x00, 0x42};
  Sim().UpdateDevice(kRx0, [&](devsim::DeviceState& d) { d.mac = other; });
  struct Restore {
    MacAddress mac;
    ~Restore() {
      Sim().UpdateDevice(kRx0, [&](devsim::DeviceState& d) { d.mac = mac; });
      Sim().ClearRequests();
    }
  } restore{listed};
  Sim().ClearRequests();

  const uint64_t id = Start(
      c, "/api/v1/upgrades?image=rx&keepGoing=true&devices=" + listedHex + "," + secondHex, image);
  const json job = Ended(c, id);
  EXPECT_EQ(job["state"], "failed") << job.dump();
  ASSERT_EQ(job["devices"].size(), 2u);
  const json& moved = job["devices"][0];
  EXPECT_EQ(moved["state"], "failed");
  EXPECT_EQ(moved["bytesSent"], 0);
  EXPECT_TRUE(moved["status"].is_null());
  const std::string message = moved["message"];
  EXPECT_NE(message.find(listedHex), std::string::npos) << message;
  EXPECT_NE(message.find(FormatMac(other)), std::string::npos) << message;
  EXPECT_NE(message.find("scan again"), std::string::npos) << message;
  EXPECT_TRUE(RequestsTo(kRx0, kCmdFirmwareChunk).empty());
  EXPECT_EQ(job["devices"][1]["state"], "done");
  EXPECT_EQ(Received(kRx1), image);

  // Without keepGoing the job ends there, nothing sent to the one after it either.
  Sim().ClearRequests();
  const json alone =
      Ended(c, Start(c, "/api/v1/upgrades?image=rx&devices=" + listedHex + "," + secondHex, image));
  EXPECT_EQ(alone["state"], "failed") << alone.dump();
  EXPECT_EQ(alone["devices"][0]["state"], "failed");
  EXPECT_EQ(alone["devices"][1]["state"], "not attempted");
  EXPECT_TRUE(RequestsTo(kRx0, kCmdFirmwareChunk).empty());
  EXPECT_TRUE(RequestsTo(kRx1, kCmdFirmwareChunk).empty());
}

TEST_F(FirmwareEndpointsTest, DeleteStopsTheJobBeforeTheNextChunkAndRoutesStillRun) {
  auto c = Client();
  // Every answer of the transmitter comes late, so the upgrade takes a while.
  constexpr size_t kChunks = 40;
  Sim().SetFaults(0, {.delayMs = 25});
  const std::string image = Image(kChunks * kFirmwareChunkSize, 5);
  const uint64_t id = Start(c, DevicePath(0, "tx"), image);
  ASSERT_NE(id, 0u);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Job(c, id)["bytesSent"] == 0 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // A status request and a route are answered between the chunks.
  const auto status = c.Get("/api/v1/devices/" + Hex(kRx1) + "/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200) << status->body;
  const auto route =
      c.Post("/api/v1/routes", json({{"rx", Hex(kRx1)}, {"tx", Hex(OtherTx(kRx1))}}).dump(),
             "application/json");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->status, 200) << route->body;
  EXPECT_EQ(Job(c, id)["state"], "running");

  const auto stop = c.Delete("/api/v1/jobs/" + std::to_string(id), "{}", "application/json");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->status, 202) << stop->body;
  EXPECT_EQ(Body(stop)["job"]["id"], id);
  const json job = Ended(c, id);
  EXPECT_EQ(job["state"], "stopped") << job.dump();
  EXPECT_EQ(job["devices"][0]["state"], "stopped");
  EXPECT_NE(job["devices"][0]["message"].get<std::string>().find("was stopped"), std::string::npos);
  EXPECT_LT(RequestsTo(0, kCmdFirmwareChunk).size(), kChunks);
  EXPECT_LT(job["bytesSent"].get<uint64_t>(), image.size());

  // An ended job is not stopped again.
  const auto again = c.Delete("/api/v1/jobs/" + std::to_string(id), "{}", "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 409);
  EXPECT_EQ(Body(again)["code"], "job_ended");
  EXPECT_EQ(Body(again)["job"], job);
  Sim().SetFaults(0, {});
}

TEST_F(FirmwareEndpointsTest, QueuedJobsAreBoundedAndStopAtOnce) {
  auto c = Client();
  Sim().SetFaults(0, {.delayMs = 25});
  const std::string image = Image(40 * kFirmwareChunkSize, 6);
  std::vector<uint64_t> ids;
  for (size_t i = 0; i < 4; ++i) ids.push_back(Start(c, DevicePath(0, "tx"), image));
  // Four images are held (one running, three queued): a fifth is turned away for now.
  const auto fifth = c.Post(DevicePath(0, "tx"), image, kImageType);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth->status, 503) << fifth->body;
  EXPECT_EQ(Body(fifth)["code"], "too_many_uploads");
  EXPECT_FALSE(fifth->get_header_value("Retry-After").empty());

  // A queued job stops at once, without waiting for the worker.
  EXPECT_EQ(Job(c, ids.back())["state"], "queued");
  const auto stop =
      c.Delete("/api/v1/jobs/" + std::to_string(ids.back()), "{}", "application/json");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->status, 202);
  const json stopped = Job(c, ids.back());
  EXPECT_EQ(stopped["state"], "stopped");
  EXPECT_EQ(stopped["devices"][0]["state"], "not attempted");
  // Its place is free again.
  const uint64_t another = Start(c, DevicePath(0, "tx"), image);
  ids.back() = another;
  for (const uint64_t id : ids) {
    c.Delete("/api/v1/jobs/" + std::to_string(id), "{}", "application/json");
  }
  // The first may have ended before it was asked to stop.
  const json first = Ended(c, ids.front());
  EXPECT_TRUE(first["state"] == "stopped" || first["state"] == "done") << first.dump();
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(Ended(c, ids[i])["state"], "stopped");
  Sim().SetFaults(0, {});
}

TEST_F(FirmwareEndpointsTest, AServerThatStopsStopsItsJobs) {
  auto server = StartServer({});
  ASSERT_NE(server, nullptr);
  auto c = Client(*server);
  Sim().SetFaults(0, {.delayMs = 25});
  const uint64_t after = events_->LatestId();
  const std::string image = Image(40 * kFirmwareChunkSize, 7);
  const uint64_t running = Start(c, DevicePath(0, "tx"), image);
  const uint64_t queued = Start(c, DevicePath(0, "tx"), image);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Job(c, running)["bytesSent"] == 0 && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server.reset();

  // Both end as stopped, and the device worker is free for the next request.
  std::map<uint64_t, std::string> ended;
  std::atomic<bool> cancel{false};
  uint64_t seen = after;
  while (ended.size() < 2 && Clock::now() < until) {
    const EventLog::Read read =
        events_->WaitAfter(seen, Clock::now() + std::chrono::seconds(1), cancel);
    for (const Event& e : read.events) {
      seen = e.id;
      if (e.type == "job.done") {
        const json data = json::parse(e.data);
        ended[data["id"].get<uint64_t>()] = data["state"];
      }
    }
  }
  EXPECT_EQ(ended, (std::map<uint64_t, std::string>{{running, "stopped"}, {queued, "stopped"}}));
  EXPECT_LT(RequestsTo(0, kCmdFirmwareChunk).size(), 40u);
  EXPECT_EQ(service_->Status(Hex(kRx1)).status, 200);
  Sim().SetFaults(0, {});
}

TEST_F(FirmwareEndpointsTest, AClientThatWaitsToSendTheBodyHearsTheRefusalFirst) {
  const std::string head = "Content-Type: application/octet-stream\r\nExpect: 100-continue\r\n";
  const std::string image = Image(kFirmwareChunkSize + 3, 8);
  const std::string length = "Content-Length: " + std::to_string(image.size()) + "\r\n";
  const std::string path = "/api/v1/devices/" + Hex(kRx0) + "/firmware?image=";
  // Refused by its head (by the upload's checks and by the rules alike): the refusal is the
  // answer, not "100 Continue", and the body is never asked for.
  struct Case {
    std::string path, headers;
    int status;
    const char* code;
  };
  const Case refused[] = {
      {path + "tx", head + length, 400, "wrong_image"},
      {path + "rx", "Content-Type: application/json\r\nExpect: 100-continue\r\n" + length, 415,
       "unsupported_media_type"},
  };
  for (const Case& k : refused) {
    SCOPED_TRACE(k.code);
    RawConnection raw(server_->port());
    ASSERT_TRUE(raw.Send(Head(*server_, k.path, k.headers)));
    const auto answer = raw.Answer(std::chrono::seconds(3));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, k.status) << answer->head;
    EXPECT_EQ(json::parse(answer->body, nullptr, false).value("code", ""), k.code);
    EXPECT_FALSE(answer->Header("X-Content-Type-Options").empty()) << answer->head;
    EXPECT_TRUE(raw.ClosedByServer());
  }
  // A head that is taken is told to go on, and the upload makes its job.
  RawConnection raw(server_->port());
  ASSERT_TRUE(raw.Send(Head(*server_, path + "rx", head + length)));
  const auto goOn = raw.Answer(std::chrono::seconds(3));
  ASSERT_TRUE(goOn.has_value());
  EXPECT_EQ(goOn->status, 100);
  ASSERT_TRUE(raw.Send(image));
  const auto answer = raw.Answer(std::chrono::seconds(3));
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->status, 202) << answer->body;
  auto c = Client();
  const uint64_t id = json::parse(answer->body)["job"]["id"];
  EXPECT_EQ(Ended(c, id)["state"], "done");
  EXPECT_EQ(Received(kRx0), image);
}

}  // namespace
}  // namespace lumetra::api::testing
