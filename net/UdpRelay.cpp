/*
 * Relays UDP datagrams between one client and one target, both on loopback, through two
 * nonblocking sockets on kernel-chosen loopback ports: the front one faces the client and the back
 * one faces the target. Pump drains both sockets with ReadFrom, which filters senders and passes
 * each accepted datagram to Schedule. Schedule draws drop, duplicate, jitter and reorder from the
 * one seeded generator and files each copy in pending_, keyed by due time and then arrival count.
 * Pump then sends every entry that is due, earliest first, so the same seed and the same datagrams
 * give the same draws.
 */
#include "net/UdpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {

namespace {

// Bounds pending_; a copy that would exceed it is counted as dropped instead.
constexpr std::size_t kMaxPending = 4096;
// Receive buffer size; recvfrom truncates a longer datagram to this many bytes.
constexpr std::size_t kMaxDatagram = 2048;
// Extra hold for a copy picked for reordering, so datagrams read after it with a shorter delay
// plus jitter can overtake it.
constexpr std::int64_t kReorderHoldMs = 40;

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Tests only the top octet, so any 127.x.y.z address passes; a zero-initialised address does not.
bool IsLoopback(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 127; }

// Binding port 0 lets the kernel pick a free port, which getsockname reads back into `port`; on
// any failure the socket is closed, -1 returned and `port` left as it was.
int OpenLoopbackSocket(std::uint16_t& port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(socket);
        return -1;
    }
    port = ntohs(address.sin_port);
    return socket;
}

}  // namespace

// Both sockets are opened even if the first fails; `error` is written only when valid() is false.
UdpRelay::UdpRelay(std::uint16_t targetPort, NetConditions conditions, std::string& error)
    : target_(Loopback(targetPort)), conditions_(conditions), random_(conditions.seed)
{
    std::uint16_t backPort = 0;
    front_ = OpenLoopbackSocket(frontPort_);
    back_ = OpenLoopbackSocket(backPort);
    if (!valid())
        error = std::string("relay: no socket on 127.0.0.1: ") + std::strerror(errno);
}

UdpRelay::~UdpRelay()
{
    if (front_ >= 0)
        close(front_);
    if (back_ >= 0)
        close(back_);
}

// A probability of 0 or less short-circuits before drawing, so a condition left at 0 does not
// shift the random sequence the others see.
bool UdpRelay::Chance(double probability)
{
    return probability > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(random_) < probability;
}

// Reads before sending, so a datagram with zero delay goes out in the same call; the loop stops at
// the first entry not yet due because pending_ is ordered by due time.
void UdpRelay::Pump(std::int64_t nowMs)
{
    if (!valid())
        return;
    ReadFrom(front_, 0, nowMs);
    ReadFrom(back_, 1, nowMs);
    while (!pending_.empty() && pending_.begin()->first.first <= nowMs) {
        const Datagram& datagram = pending_.begin()->second;
        const bool toTarget = datagram.direction == 0;
        const sockaddr_in& to = toTarget ? target_ : client_;
        // Until a client has sent, client_ is zero and not loopback, so datagrams from the target
        // are dropped here; when cut, entries are still erased so nothing leaves later.
        if (!cut_ && IsLoopback(to))
            sendto(toTarget ? back_ : front_, datagram.bytes.data(), datagram.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        pending_.erase(pending_.begin());
    }
}

// Loops until recvfrom fails, which on the nonblocking socket happens once it is empty (or on any
// error).
void UdpRelay::ReadFrom(int socket, int direction, std::int64_t nowMs)
{
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            recvfrom(socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        // Only the first client and the target are relayed; anything else is dropped.
        if (direction == 0) {
            if (!IsLoopback(from))
                continue;
            // The first loopback sender becomes the client for the relay's whole life; other
            // senders are ignored.
            if (!haveClient_) {
                client_ = from;
                haveClient_ = true;
            } else if (from.sin_port != client_.sin_port || from.sin_addr.s_addr != client_.sin_addr.s_addr) {
                continue;
            }
        } else if (from.sin_port != target_.sin_port || from.sin_addr.s_addr != target_.sin_addr.s_addr) {
            continue;
        }
        // After a cut, datagrams are still read so they do not pile up in the socket, but are
        // neither counted nor scheduled.
        if (cut_)
            continue;
        Schedule(direction, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + size), nowMs);
    }
}

// Counters count every accepted datagram before the drop draw. Example: delayMs 30, jitterMs 10,
// reorder hit at now 1000 gives due 1070 to 1080.
void UdpRelay::Schedule(int direction, const std::vector<std::uint8_t>& bytes, std::int64_t nowMs)
{
    ++counters_.datagrams[direction];
    counters_.bytes[direction] += bytes.size();
    if (Chance(conditions_.drop)) {
        ++counters_.dropped;
        return;
    }
    const int copies = Chance(conditions_.duplicate) ? 2 : 1;
    if (copies == 2)
        ++counters_.duplicated;
    // Each copy draws its own jitter and reorder, so duplicates can arrive apart and in either
    // order.
    for (int copy = 0; copy < copies; ++copy) {
        std::int64_t due = nowMs + conditions_.delayMs;
        if (conditions_.jitterMs > 0)
            due += std::uniform_int_distribution<std::int64_t>(0, conditions_.jitterMs)(random_);
        if (Chance(conditions_.reorder)) {
            due += kReorderHoldMs;
            ++counters_.reordered;
        }
        // A full queue on the second copy keeps the first, which is then counted both as
        // duplicated and dropped.
        if (pending_.size() >= kMaxPending) {
            ++counters_.dropped;
            return;
        }
        // arrivals_ breaks ties, so copies due at the same millisecond leave in the order they
        // were scheduled.
        pending_.emplace(std::make_pair(due, arrivals_++), Datagram{direction, bytes});
    }
}

}  // namespace net
