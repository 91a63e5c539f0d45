/*
 * Wraps one non-blocking, close-on-exec IPv4 datagram descriptor. The constructor creates and
 * binds it. Every other method checks fd_ first, so a socket whose creation or bind failed answers
 * with false, 0 or nothing instead of calling the system. Endpoints carry address and port in host
 * byte order and are converted only where they meet the kernel. Send may lower the TTL for a
 * single datagram. Wait and Receive together let a caller sleep with a timeout and then drain what
 * arrived.
 */
#include "routes/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {

namespace {

// The Endpoint's fields are in host order, so htonl and htons turn them into the network order
// that sockaddr_in needs.
sockaddr_in ToSockaddr(const rendezvous::Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

}  // namespace

UdpSocket::UdpSocket(std::uint32_t address, std::uint16_t port, bool shared, std::string& error)
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return;
    }
    const int yes = 1;
    // SO_REUSEADDR has to be set before bind to affect it; a failure here is ignored and the bind
    // below decides.
    if (shared)
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in local = ToSockaddr({address, port});
    // On a failed bind the descriptor is closed and fd_ set to -1, so valid() reports false and
    // the destructor does not close it again.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = std::strerror(errno);
        close(fd_);
        fd_ = -1;
    }
}

UdpSocket::~UdpSocket()
{
    if (fd_ >= 0)
        close(fd_);
}

std::uint16_t UdpSocket::port() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::Send(const rendezvous::Endpoint& to, const std::vector<std::uint8_t>& bytes, int ttl)
{
    if (fd_ < 0)
        return false;
    // previous starts at 64, so if getsockopt fails the TTL is set back to 64 rather than to an
    // unset value.
    int previous = 64;
    socklen_t size = sizeof previous;
    // The TTL is changed only around this one sendto and restored after it, so later datagrams on
    // the socket keep the earlier TTL.
    if (ttl > 0) {
        getsockopt(fd_, IPPROTO_IP, IP_TTL, &previous, &size);
        setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    }
    const sockaddr_in address = ToSockaddr(to);
    // A send that takes fewer bytes than given counts as a failure.
    const bool sent = sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                             sizeof address) == static_cast<ssize_t>(bytes.size());
    if (ttl > 0)
        setsockopt(fd_, IPPROTO_IP, IP_TTL, &previous, sizeof previous);
    return sent;
}

std::optional<std::vector<std::uint8_t>> UdpSocket::Receive(rendezvous::Endpoint& from, std::size_t maxBytes)
{
    // One byte more than maxBytes lets a too-long datagram show itself, because recvfrom truncates
    // at the buffer's size. With maxBytes 1500 the buffer is 1501, and a 1501-byte result is
    // dropped and the next datagram read.
    std::vector<std::uint8_t> buffer(maxBytes + 1);
    while (fd_ >= 0) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        const ssize_t received =
            recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&address), &size);
        if (received < 0) {
            // A refusal (ICMP port unreachable) of an earlier send: nothing to read.
            if (errno == ECONNREFUSED || errno == EINTR)
                continue;
            // Any other error ends the call with nothing, including EAGAIN when the non-blocking
            // socket has nothing waiting.
            return std::nullopt;
        }
        if (address.sin_family != AF_INET || static_cast<std::size_t>(received) > maxBytes)
            continue;
        from = {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
        buffer.resize(static_cast<std::size_t>(received));
        return buffer;
    }
    return std::nullopt;
}

bool UdpSocket::Wait(int milliseconds)
{
    // poll runs only when fd_ is valid; a timeout (0) and an error (negative) both give false.
    pollfd waiting{fd_, POLLIN, 0};
    return fd_ >= 0 && poll(&waiting, 1, milliseconds) > 0;
}

void UdpSocket::EnableBroadcast()
{
    const int yes = 1;
    if (fd_ >= 0)
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
}

}  // namespace net
