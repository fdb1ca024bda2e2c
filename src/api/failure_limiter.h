// Failed token tries counted per client address: after kMaxFailures within kWindow the address
// is turned away (429) for kLockout, right token or not, so a token cannot be guessed at the
// rate a network carries requests. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace lumetra::api {

class FailureLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxFailures = 5;
  static constexpr std::chrono::seconds kWindow{60};
  static constexpr std::chrono::seconds kLockout{60};
  static constexpr size_t kMaxAddresses = 4096;  // beyond: the stalest counts are forgotten

  // Whole seconds until `address` may try again; 0 when it may now.
  int SecondsLocked(const std::string& address, Clock::time_point now = Clock::now());
  // A wrong or missing token from `address`.
  void Failed(const std::string& address, Clock::time_point now = Clock::now());
  // The right token: the address's count starts again.
  void Succeeded(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point firstFailure;
    Clock::time_point lockedUntil;
  };
  void Forget(Clock::time_point now);  // with mutex_ held

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace lumetra::api
