/*
 * Runs a set of simulated devices: sets them up, turns incoming packets into answers, and lets a
 * caller inspect and change the devices meanwhile. Start builds the device slots and sockets first
 * and launches the two serving threads last. Those threads decipher a packet with Open and hand
 * the request to Take for each candidate device; Take logs it, carries it out and pushes the
 * enciphered answer to the send queue. Slots and the request log share one mutex, while the number
 * of devices and the address map stay fixed after Start.
 */
#include "devsim/simulator.h"

#include <algorithm>
#include <cstdio>

#include "devsim/commands.h"
#include "devsim/device_factory.h"
#include "devsim/net.h"
#include "devsim/simulator_impl.h"

namespace lumetra::devsim {
namespace {

// Descriptors beside the listeners: the UDP socket, wake-ups, epoll sets, connections in
// flight, and what the embedding process has open.
constexpr size_t kSpareDescriptors = 64;

// Whether a device at `device` answers to a console at `console`.
bool ServesConsole(const Ipv4& device, const Ipv4& console) {
  if (IsLoopbackAddress(console)) return true;
  return !IsLoopbackAddress(device) && DeviceAddressBlock(console).has_value();
}

}  // namespace

Simulator::Impl::~Impl() {
  Stop();
}

// Also runs when Start gives up halfway, hence the checks for a missing descriptor and threads
// that never began. One wake serves both threads because neither drains the descriptor, so it
// stays readable.
void Simulator::Impl::Stop() {
  stopping = true;
  if (stopFd.valid()) Wake(stopFd.fd());
  if (udpThread.joinable()) udpThread.join();
  if (tcpThread.joinable()) tcpThread.join();
  // Only after the joins, since both serving threads push into the queue through Take.
  queue.reset();
}

// Called from the serving threads and the queue's thread, and by Take with the mutex held. A
// config.log callback must therefore cope with concurrent calls and must not call Simulator
// methods that lock.
void Simulator::Impl::Log(const std::string& line) const {
  const std::string text = "lumetra-devsim: " + line + "\n";
  if (config.log) {
    config.log(text);
  } else {
    std::fputs(text.c_str(), stderr);
  }
}

// Writes *plaintext only on success; on failure the caller's vector is left as it was.
std::optional<Request> Simulator::Impl::Open(std::span<const uint8_t> packet, const char* transport,
                                             std::vector<uint8_t>* plaintext) const {
  auto plain = DecipherPacket(packet);
  if (!plain) {
    Log(std::string("malformed ") + transport + " request ignored: " +
        std::to_string(packet.size()) + " bytes are not whole cipher blocks");
    return std::nullopt;
  }
  std::string why;
  auto request = ParseRequest(*plain, &why);
  if (!request) {
    Log(std::string("malformed ") + transport + " request ignored: " + why);
    return std::nullopt;
  }
  *plaintext = std::move(*plain);
  return request;
}

void Simulator::Impl::Take(size_t device, bool tcp, bool directed, const Request& request,
                           const std::vector<uint8_t>& plaintext) {
  const auto now = Clock::now();
  OutgoingAnswer out;
  std::vector<std::vector<uint8_t>> plaintexts;
  DeviceFaults faults;
  {
    std::lock_guard lock(mutex);
    DeviceSlot& slot = devices[device];
    // A device that is not meant leaves no trace: no log entry and no step of its answer count.
    if (!IsAddressedTo(slot.state, request.item, directed)) return;
    ReceivedRequest entry;
    entry.device = device;
    entry.tcp = tcp;
    entry.consoleIp = request.consoleIp;
    entry.consolePort = request.consolePort;
    entry.commandId = request.item.commandId;
    entry.value = request.item.value;
    entry.plaintext = plaintext;
    entry.receivedAt = now;
    const uint64_t sequence = requests.Add(std::move(entry));
    // Checked after logging, so a silent device still shows what it received.
    if (slot.faults.silent) return;

    CommandContext ctx{slot.state,
                       slot.factory,
                       slot.faults,
                       config.upgradeBusyMs,
                       now,
                       [this](uint16_t channel) -> std::optional<Ipv4> {
                         // Reads the other slots without locking because Take already holds the
                         // mutex. The first match in device order wins.
                         for (const DeviceSlot& d : devices) {
                           if (d.state.kind == kKindTx && d.state.groupId == channel) {
                             return d.state.address;
                           }
                         }
                         return std::nullopt;
                       }};
    const std::optional<ReplyItem> reply = HandleCommand(ctx, request.item);
    if (!reply) return;
    // The command has been carried out by now, so a dropped answer loses only the reply. The count
    // starts at 1 and includes dropped answers, but not requests that produced no reply.
    if (DropsAnswer(++slot.answers, slot.faults)) return;
    // Traffic stays on loopback, or for devices placed in a private range (in a test's own
    // network namespaces) in loopback and the private ranges: a console address elsewhere gets
    // no answer.
    if (!ServesConsole(slot.state.address, request.consoleIp)) {
      Log("no answer to console address " + FormatIpv4(request.consoleIp) +
          (IsLoopbackAddress(slot.state.address)
               ? " (only loopback is served)"
               : " (only loopback and private ranges are served)"));
      return;
    }
    plaintexts =
        ReplyPlaintexts(slot.state.address, tcp, request.item.commandId, *reply, slot.faults);
    out.device = device;
    // Counted from the arrival time taken before the lock: delayMs 250 is due 250 ms after that,
    // and a negative delay counts as 0.
    out.due = now + std::chrono::milliseconds(std::max(0, slot.faults.delayMs));
    out.tcp = tcp;
    out.source = tcp ? ReplySource(slot.state.address, slot.faults) : slot.state.address;
    out.destination = request.consoleIp;
    out.port = request.consolePort;
    out.requestSequence = sequence;
    // Copied so that the enciphering below can run without the lock.
    faults = slot.faults;
  }
  for (const auto& p : plaintexts) {
    std::vector<uint8_t> packet = EncipherPacket(p);
    if (packet.empty()) {
      Log("answer could not be enciphered");
      // One failed packet abandons the whole answer, so no partial answer is queued.
      return;
    }
    AddTrailingBytes(packet, faults);
    out.packets.push_back(std::move(packet));
  }
  // Must stay outside the lock: Push may send at once on this thread, and its answered callback
  // takes the same mutex.
  queue->Push(std::move(out));
}

Simulator::Simulator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because the header only declares Impl, and destroying it needs the full type.
Simulator::~Simulator() = default;

std::unique_ptr<Simulator> Simulator::Start(const SimulatorConfig& config, std::string* error) {
  auto fail = [error](const std::string& message) -> std::unique_ptr<Simulator> {
    if (error) *error = message;
    return nullptr;
  };
  if (config.txCount < 0 || config.rxCount < 0 || config.txCount + config.rxCount < 1 ||
      config.txCount + config.rxCount > kMaxDevices) {
    return fail("the number of devices must be 1 to " + std::to_string(kMaxDevices));
  }
  const size_t total = static_cast<size_t>(config.txCount + config.rxCount);
  std::string why;
  const auto addresses = DeviceAddresses(config.firstIp, total, &why);
  if (!addresses) return fail(why);

  auto impl = std::make_unique<Impl>(config);
  for (DeviceState& s :
       MakeFactoryStates(config.txCount, config.rxCount, *addresses, config.seed)) {
    // The map entry is made before the slot is appended, so the current size is the new device's
    // index.
    impl->byAddress.emplace(ToHostOrder(s.address), impl->devices.size());
    impl->devices.push_back(DeviceSlot{s, s, DeviceFaults{}});
  }
  // Thousands of listeners need more descriptors than the usual soft limit.
  RaiseDescriptorLimit();
  // The default 4 + 8 devices need 12 + 64 = 76 descriptors.
  const size_t needed = total + kSpareDescriptors;
  if (const size_t limit = DescriptorLimit(); limit < needed) {
    return fail(std::to_string(total) + " devices need about " + std::to_string(needed) +
                " open files, but the limit is " + std::to_string(limit) +
                " (raise it with ulimit -n)");
  }

  impl->udp = BindSharedUdp(kCommandPortUdp, &why);
  if (!impl->udp.valid()) return fail(why);
  impl->listeners.reserve(total);
  // Listeners follow the address order because a listener's position is later used as the device
  // index.
  for (const Ipv4& a : *addresses) {
    Socket l = BindTcpListener(a, kCommandPortTcp, &why);
    if (!l.valid()) return fail(why);
    impl->listeners.push_back(std::move(l));
  }
  impl->stopFd = MakeWakeFd();
  if (!impl->stopFd.valid()) return fail("no eventfd for the serving threads");
  // Needs the listeners and stopFd in place, as it registers them all.
  if (!impl->PrepareTcp(&why)) return fail(why);

  // Stays valid when the unique_ptr moves into the Simulator, since the Impl itself does not move.
  Impl* self = impl.get();
  impl->queue = std::make_unique<SendQueue>(
      impl->udp.fd(),
      [self](uint64_t sequence, Clock::time_point at) {
        std::lock_guard lock(self->mutex);
        self->requests.MarkAnswered(sequence, at);
      },
      [self](const std::string& line) { self->Log(line); });
  // Started last: a request can arrive immediately and needs the queue and every slot.
  impl->udpThread = std::thread([self] { self->ServeUdp(); });
  impl->tcpThread = std::thread([self] { self->ServeTcp(); });
  return std::unique_ptr<Simulator>(new Simulator(std::move(impl)));
}

size_t Simulator::DeviceCount() const {
  return impl_->devices.size();
}

DeviceState Simulator::Device(size_t i) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->devices.at(i).state;
}

// Runs f under the lock, so f must not call locking methods of this Simulator. An index out of
// range throws.
void Simulator::UpdateDevice(size_t i, const std::function<void(DeviceState&)>& f) {
  std::lock_guard lock(impl_->mutex);
  DeviceState& s = impl_->devices.at(i).state;
  const Ipv4 address = s.address;
  f(s);
  s.address = address;  // the serving address cannot move
}

// Affects later requests only; answers already queued keep their timing and packets. The answer
// count is not reset: after 5 answers the next is still number 6.
void Simulator::SetFaults(size_t i, const DeviceFaults& faults) {
  std::lock_guard lock(impl_->mutex);
  impl_->devices.at(i).faults = faults;
}

DeviceFaults Simulator::Faults(size_t i) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->devices.at(i).faults;
}

DeviceState Simulator::FactoryState(size_t i) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->devices.at(i).factory;
}

std::vector<ReceivedRequest> Simulator::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.All();
}

// Sequence numbers run on after clearing.
void Simulator::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.Clear();
}

// Searches the live states, as UpdateDevice can change a MAC; the lowest index wins among
// duplicates.
std::optional<size_t> Simulator::FindByMac(const MacAddress& mac) const {
  std::lock_guard lock(impl_->mutex);
  for (size_t i = 0; i < impl_->devices.size(); ++i) {
    if (impl_->devices[i].state.mac == mac) return i;
  }
  return std::nullopt;
}

// Needs no lock because the address map does not change after Start.
std::optional<size_t> Simulator::FindByIp(const Ipv4& ip) const {
  const auto it = impl_->byAddress.find(ToHostOrder(ip));
  if (it == impl_->byAddress.end()) return std::nullopt;
  return it->second;
}

}  // namespace lumetra::devsim
