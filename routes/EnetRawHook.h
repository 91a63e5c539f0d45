#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "routes/RendezvousClient.h"

struct _ENetHost;
struct _ENetEvent;

// Shares an ENet host's one socket with the lobby's messages and the hole-punching
// probes: datagrams that carry the lobby's magic go to the handler before ENet sees
// them (ENet's intercept callback), and raw datagrams leave from the same socket, so
// the router maps the very port the connection uses.
namespace net {

class EnetRawHook {
public:
    // Called for each datagram with the lobby's magic; true when it was consumed.
    using Handler = std::function<bool(const rendezvous::Endpoint& from, const std::uint8_t* bytes, std::size_t size)>;

    EnetRawHook(_ENetHost* host, Handler handler);
    ~EnetRawHook();
    EnetRawHook(const EnetRawHook&) = delete;
    EnetRawHook& operator=(const EnetRawHook&) = delete;

    void Send(const rendezvous::Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl);
    rendezvous::SendDatagram sender();

private:
    static int Intercept(_ENetHost* host, _ENetEvent* event);

    _ENetHost* host_;
    Handler handler_;
};

}  // namespace net
