// The session's link: started on a given address and mask or on the adapter the start-up
// chooses, checked for what keeps devices from answering (reply ports held by another program,
// an address not this machine's), shut down at the end. One rule for `--local IP --mask MASK`
// for the console, lumetractl and lumetrad; each only words and exits on what it returns.
#pragma once

#include <optional>
#include <string>

#include "link/ipv4.h"

namespace lumetra {

// The link's own address and subnet mask, given instead of the adapter search.
struct LinkAddress {
  Ipv4 ip{};
  Ipv4 mask{};
};

// What `--local` and `--mask` said: the address (none when neither was given), or an error
// naming the option. Both or neither must be given; each is a dotted IPv4 address and the
// mask a contiguous one of /1 to /32.
struct LinkAddressChoice {
  std::optional<LinkAddress> address;
  std::string error;  // empty when the options are good
};
// `localText` and `maskText` are the options' values, empty optionals when not given.
LinkAddressChoice ReadLinkAddress(const std::optional<std::string>& localText,
                                  const std::optional<std::string>& maskText);

// What keeps a started link from hearing devices.
struct LinkCheck {
  std::string replyPorts;              // why a reply port could not be had, or empty
  std::optional<Ipv4> foreignAddress;  // the link's address when it is not this machine's
  bool addressGiven = false;           // the address was given (--local), not chosen
  bool Any() const { return !replyPorts.empty() || foreignAddress.has_value(); }
  // What lumetractl and lumetrad do not run with: a reply port held by another program, or a
  // given address that is not this machine's. An adapter's address that the start-up chose is
  // only warned about.
  bool Refused() const { return !replyPorts.empty() || (foreignAddress && addressGiven); }
};

// The problems of the running link.
LinkCheck CheckLink();

// Starts the link on `address`, or on the adapter ChooseLocalInterface picks when there is
// none (mask, directed broadcast address, reply reassembly, registry lock), and checks it.
// The link is up whatever the problems; EndSession (or ~Session) shuts it down.
LinkCheck StartSession(const std::optional<LinkAddress>& address);
void EndSession();

// One line for lumetractl and lumetrad: each problem in a sentence, separated by "; ".
std::string LinkProblemsText(const LinkCheck& problems);

// A session for the length of a scope: StartSession in the constructor, EndSession in the
// destructor.
class Session {
 public:
  explicit Session(const std::optional<LinkAddress>& address) : problems_(StartSession(address)) {}
  ~Session() { EndSession(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const LinkCheck& problems() const { return problems_; }

 private:
  LinkCheck problems_;
};

}  // namespace lumetra
