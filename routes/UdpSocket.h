#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "routes/Rendezvous.h"

// A plain non-blocking IPv4 UDP socket, for what is not ENet: the query for games on
// the local network, the lobby, and a guest's first steps through its router before
// the connection starts from the same port.
namespace net {

class UdpSocket {
public:
    // Bound to `address`:`port` (0.0.0.0 and 0 for any). Invalid on failure, with the
    // reason in `error`. `shared` lets several sockets of the machine bind the port.
    UdpSocket(std::uint32_t address, std::uint16_t port, bool shared, std::string& error);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool valid() const { return fd_ >= 0; }
    std::uint16_t port() const;
    // ttl 0: the system's default.
    bool Send(const rendezvous::Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl = 0);
    // One waiting datagram, if any; longer ones than `maxBytes` are skipped.
    std::optional<std::vector<std::uint8_t>> Receive(rendezvous::Endpoint& from, std::size_t maxBytes = 1500);
    // Waits at most `milliseconds` for something to read.
    bool Wait(int milliseconds);
    void EnableBroadcast();

private:
    int fd_ = -1;
};

}  // namespace net
