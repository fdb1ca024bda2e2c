// What the console's pages are doing with the devices. A scan empties the registry and reads
// every datagram on the reply port (and Start Scan may restart the link), so it runs alone: no
// scan starts while another scan or a route runs, and no route starts while a scan runs. The
// scan page and the routing page both scan and route on workers, so they share this one gate.
// Claimed on the UI thread; released from any thread when the work is over.
#pragma once

#include <mutex>

namespace lumetra {

class DeviceActivity {
 public:
  static DeviceActivity& Console();

  bool TryBeginScan();  // false while a scan or routes run
  void EndScan();
  bool TryBeginRoutes();  // false while a scan runs
  void EndRoutes();
  bool Scanning() const;

  // Ends the scan when it goes out of scope: a scan worker's every way out.
  struct ScanEnd {
    ScanEnd() = default;
    ScanEnd(const ScanEnd&) = delete;
    ScanEnd& operator=(const ScanEnd&) = delete;
    ~ScanEnd() { Console().EndScan(); }
  };

 private:
  mutable std::mutex mutex_;
  bool scanning_ = false;
  int routeRuns_ = 0;
};

}  // namespace lumetra
