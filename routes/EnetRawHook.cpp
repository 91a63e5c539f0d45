/*
 * Lets one ENet host's UDP socket also carry the lobby's datagrams. A hook registers itself in a
 * process-wide map keyed by its host and sets ENet's intercept callback. The callback looks the
 * hook up, because ENet gives it only the host. Datagrams with the lobby's magic go to the
 * handler, and the handler's answer decides whether ENet still sees them. Send writes raw
 * datagrams on the same socket, and it can set the TTL for one datagram. The hook must be
 * destroyed before its host, since the destructor clears the host's callback.
 */
#include "routes/EnetRawHook.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <mutex>

namespace net {

namespace {

// ENet's callback has no room for a pointer of ours: the hooks by their host.
std::mutex hooksMutex;
std::map<ENetHost*, EnetRawHook*>& Hooks()
{
    static std::map<ENetHost*, EnetRawHook*> hooks;
    return hooks;
}

}  // namespace

EnetRawHook::EnetRawHook(_ENetHost* host, Handler handler) : host_(host), handler_(std::move(handler))
{
    std::lock_guard lock(hooksMutex);
    // A second hook on the same host takes the place of the first in the map.
    Hooks()[host_] = this;
    host_->intercept = &EnetRawHook::Intercept;
}

EnetRawHook::~EnetRawHook()
{
    std::lock_guard lock(hooksMutex);
    host_->intercept = nullptr;
    Hooks().erase(host_);
}

int EnetRawHook::Intercept(_ENetHost* host, _ENetEvent*)
{
    // The magic is checked before taking the lock, so ordinary ENet traffic never waits on the
    // mutex.
    if (!rendezvous::HasMagic(host->receivedData, host->receivedDataLength))
        return 0;
    EnetRawHook* hook = nullptr;
    {
        std::lock_guard lock(hooksMutex);
        const auto found = Hooks().find(host);
        hook = found == Hooks().end() ? nullptr : found->second;
    }
    // ENet keeps the address in network order; it is turned to host order for the endpoint.
    const rendezvous::Endpoint from{ntohl(host->receivedAddress.host), host->receivedAddress.port};
    // Returning 1 tells ENet the datagram was consumed; 0, when no hook is found or the handler
    // declines, lets ENet process it normally.
    return hook && hook->handler_(from, host->receivedData, host->receivedDataLength) ? 1 : 0;
}

void EnetRawHook::Send(const rendezvous::Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl)
{
    // When getsockopt fails, 64 is what gets restored afterwards.
    int previous = 64;
    socklen_t size = sizeof previous;
    // A TTL of 0 or less leaves the socket's TTL as it is. Otherwise it is raised or lowered for
    // this one datagram and then put back.
    if (ttl > 0) {
        getsockopt(host_->socket, IPPROTO_IP, IP_TTL, &previous, &size);
        setsockopt(host_->socket, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    }
    const ENetAddress address{htonl(to.address), to.port};
    ENetBuffer buffer;
    buffer.data = const_cast<std::uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(host_->socket, &address, &buffer, 1);
    if (ttl > 0)
        setsockopt(host_->socket, IPPROTO_IP, IP_TTL, &previous, sizeof previous);
}

rendezvous::SendDatagram EnetRawHook::sender()
{
    // The returned function captures this, so it must not be called after the hook is destroyed.
    return [this](const rendezvous::Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl) { Send(to, bytes, ttl); };
}

}  // namespace net
