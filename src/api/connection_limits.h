// How many connections the server holds open: at most `perAddress` from one client address
// and `total` in all. A connection beyond either is answered 503 and closed, so clients that
// open connections and never finish a request cannot take every worker. Thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lumetra::api {

class ConnectionLimits {
 public:
  ConnectionLimits(size_t perAddress, size_t total) : perAddress_(perAddress), total_(total) {}

  // One open connection; releases its place when destroyed.
  class Slot {
   public:
    Slot(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&&) = delete;
    ~Slot();

   private:
    friend class ConnectionLimits;
    Slot(ConnectionLimits* owner, std::string address)
        : owner_(owner), address_(std::move(address)) {}
    ConnectionLimits* owner_;
    std::string address_;
  };

  // A place for a connection from `address`, or nullopt when there is none.
  std::optional<Slot> Acquire(const std::string& address);
  size_t Open() const;

 private:
  void Release(const std::string& address);

  const size_t perAddress_;
  const size_t total_;
  mutable std::mutex mutex_;
  std::map<std::string, size_t> byAddress_;
  size_t open_ = 0;
};

}  // namespace lumetra::api
