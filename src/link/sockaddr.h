// The socket address of an IPv4 address and port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

#include "link/ipv4.h"

namespace lumetra {

inline sockaddr_in SockAddr(const Ipv4& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ToHostOrder(ip));
  return a;
}

}  // namespace lumetra
