#include "net/Transport.h"

#include <enet/enet.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace net {

namespace {

constexpr enet_uint8 kControlChannel = 0;
constexpr enet_uint8 kInputChannel = 1;
constexpr std::size_t kChannels = 2;
// One guest, and one more place so that a latecomer can be told the match is busy.
constexpr std::size_t kPeerPlaces = 2;
constexpr std::size_t kMaxWaitingBytes = 64 * 1024;
constexpr std::size_t kMaxEventsPerService = 512;

// ENet keeps a count of its users; the program needs it as long as a transport lives.
class EnetLibrary {
public:
    static bool Acquire()
    {
        static const bool initialised = enet_initialize() == 0;
        return initialised;
    }
};

bool SetAddress(ENetAddress& address, const std::string& host, std::uint16_t port, bool byName)
{
    address.port = port;
    if (host.empty()) {
        address.host = ENET_HOST_ANY;
        return true;
    }
    return (byName ? enet_address_set_host(&address, host.c_str()) : enet_address_set_host_ip(&address, host.c_str())) == 0;
}

ENetHost* CreateHost(const ENetAddress* address, std::size_t peers)
{
    ENetHost* host = enet_host_create(address, peers, kChannels, 0, 0);
    if (host) {
        host->maximumPacketSize = kMaxPacketBytes;
        host->maximumWaitingData = kMaxWaitingBytes;
    }
    return host;
}

// ENet gives a peer up when a reliable message goes unanswered for the timeout after
// several tries, or six times the timeout in any case. On a lossy line the tries of one
// message can take longer than the timeout while the peer keeps talking, so the plain
// "nothing heard for five seconds" is the session's to judge; this is the backstop.
void ApplyTimeout(ENetPeer* peer, std::uint32_t timeoutMs)
{
    enet_peer_timeout(peer, 0, timeoutMs, 6 * timeoutMs);
    enet_peer_ping_interval(peer, std::max<std::uint32_t>(timeoutMs / 5, 50));
}

// Once connected (ENet refuses the command before): ENet would hold back unreliable
// packets on a jittery line; the input packets are tiny and each repeats the ones
// before, so they always go.
void NeverThrottle(ENetPeer* peer)
{
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

}  // namespace

std::array<std::uint8_t, kCodeProofBytes> CodeProof(const std::string& code)
{
    // A keyed digest, so that the code itself never crosses the network in the clear.
    const std::string text = "Vozerore2 match code\n" + code;
    const XXH128_hash_t digest = XXH3_128bits_withSeed(text.data(), text.size(), 0x566f7a65726f7265ull);
    std::array<std::uint8_t, kCodeProofBytes> proof{};
    for (std::size_t i = 0; i < 8; ++i) {
        proof[i] = static_cast<std::uint8_t>(digest.low64 >> (8 * i));
        proof[8 + i] = static_cast<std::uint8_t>(digest.high64 >> (8 * i));
    }
    return proof;
}

bool SameProof(const std::array<std::uint8_t, kCodeProofBytes>& a, const std::array<std::uint8_t, kCodeProofBytes>& b)
{
    unsigned difference = 0;
    for (std::size_t i = 0; i < kCodeProofBytes; ++i)
        difference |= static_cast<unsigned>(a[i] ^ b[i]);
    return difference == 0;
}

std::unique_ptr<Transport> Transport::Host(const std::string& bindAddress, std::uint16_t port,
                                           TransportOptions options, std::string& error)
{
    if (!EnetLibrary::Acquire()) {
        error = "ネットワークを初期化できませんでした";
        return nullptr;
    }
    ENetAddress address{};
    if (!SetAddress(address, bindAddress, port, false)) {
        error = "アドレス「" + bindAddress + "」は使えません (IPv4 のアドレスを指定してください)";
        return nullptr;
    }
    ENetHost* host = CreateHost(&address, kPeerPlaces);
    if (!host) {
        error = "ポート " + std::to_string(port) + " で待ち受けできませんでした (使用中かもしれません)";
        return nullptr;
    }
    return std::unique_ptr<Transport>(new Transport(host, std::move(options), true));
}

std::unique_ptr<Transport> Transport::Join(const std::string& address, std::uint16_t port,
                                           TransportOptions options, std::string& error)
{
    if (!EnetLibrary::Acquire()) {
        error = "ネットワークを初期化できませんでした";
        return nullptr;
    }
    ENetAddress target{};
    if (address.empty() || !SetAddress(target, address, port, true)) {
        error = "ホスト「" + address + "」が見つかりません";
        return nullptr;
    }
    ENetAddress local{ENET_HOST_ANY, options.localPort};
    ENetHost* host = CreateHost(options.localPort ? &local : nullptr, 1);
    if (!host) {
        error = "ネットワークを使えませんでした";
        return nullptr;
    }
    auto transport = std::unique_ptr<Transport>(new Transport(host, std::move(options), false));
    transport->connecting_ = enet_host_connect(host, &target, kChannels, 0);
    if (!transport->connecting_) {
        error = "ホストに接続できませんでした";
        return nullptr;
    }
    ApplyTimeout(transport->connecting_, transport->options_.timeoutMs);
    return transport;
}

Transport::Transport(ENetHost* host, TransportOptions options, bool isHost)
    : host_(host), options_(std::move(options)), isHost_(isHost)
{
}

Transport::~Transport()
{
    if (joined_)
        enet_peer_disconnect_now(joined_, 0);
    enet_host_flush(host_);
    enet_host_destroy(host_);
}

std::uint16_t Transport::port() const { return host_->address.port; }

std::uint32_t Transport::roundTripMs() const { return joined_ ? joined_->roundTripTime : 0; }

std::vector<TransportEvent> Transport::Service()
{
    std::vector<TransportEvent> events = std::exchange(pendingEvents_, {});
    ENetEvent event;
    for (std::size_t handled = 0; handled < kMaxEventsPerService && enet_host_service(host_, &event, 0) > 0;
         ++handled) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: HandleConnect(event.peer, events); break;
        case ENET_EVENT_TYPE_RECEIVE: {
            std::vector<std::uint8_t> bytes(event.packet->data, event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
            HandleReceive(event.peer, std::move(bytes), events);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (event.peer == joined_) {
                joined_ = nullptr;
                events.push_back({TransportEvent::Kind::Disconnected, Bye{}, {}, {}});
            } else if (event.peer == connecting_) {
                connecting_ = nullptr;
                events.push_back({TransportEvent::Kind::Disconnected, Bye{}, {}, {}});
            }
            break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
    if (isHost_)
        DropSilentStrangers();
    return events;
}

void Transport::HandleConnect(ENetPeer* peer, std::vector<TransportEvent>& events)
{
    ApplyTimeout(peer, options_.timeoutMs);
    NeverThrottle(peer);
    if (!isHost_) {
        Hello hello;
        hello.protocol = options_.protocol;
        hello.game = options_.game;
        hello.codeProof = CodeProof(options_.code);
        hello.name = options_.name;
        SendTo(peer, hello);
        return;
    }
    if (joined_) {
        Refuse(peer, RefuseReason::Busy);
        events.push_back({TransportEvent::Kind::RefusedGuest, Bye{}, RefuseReason::Busy, {}});
    }
    // Otherwise the peer has to say hello before anything else it sends counts, and
    // soon: a place held by a stranger that never says it is taken back.
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(enet_time_get()) + 1u);  // never null
}

void Transport::DropSilentStrangers()
{
    const enet_uint32 now = enet_time_get();
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer == joined_ || peer->state != ENET_PEER_STATE_CONNECTED || !peer->data)
            continue;
        const auto since = static_cast<enet_uint32>(reinterpret_cast<std::uintptr_t>(peer->data) - 1u);
        if (static_cast<std::int32_t>(now - since) > static_cast<std::int32_t>(options_.timeoutMs)) {
            peer->data = nullptr;
            enet_peer_disconnect_now(peer, 0);
        }
    }
}

void Transport::HandleReceive(ENetPeer* peer, std::vector<std::uint8_t> bytes, std::vector<TransportEvent>& events)
{
    bytesReceived_ += bytes.size();
    std::optional<Packet> packet = Decode(bytes);
    if (peer == joined_) {
        if (!packet || std::holds_alternative<Hello>(*packet)) {
            AddBadPacket(events);
            return;
        }
        events.push_back({TransportEvent::Kind::Received, std::move(*packet), {}, {}});
        return;
    }
    if (isHost_) {
        peer->data = nullptr;
        // Before joining, a hello is the one thing a peer may say.
        if (packet && std::holds_alternative<Hello>(*packet) && !joined_)
            HandleHello(peer, std::get<Hello>(*packet), events);
        else
            enet_peer_disconnect_now(peer, 0);
        return;
    }
    if (peer != connecting_ || !packet) {
        ++badPackets_;
        return;
    }
    // The host's first input may overtake its welcome (they travel on different
    // channels); it is repeated later, so it is let go without counting it bad.
    if (const auto* welcome = std::get_if<Welcome>(&*packet)) {
        joined_ = connecting_;
        connecting_ = nullptr;
        events.push_back({TransportEvent::Kind::Joined, Bye{}, {}, welcome->name});
    } else if (const auto* refuse = std::get_if<net::Refuse>(&*packet)) {
        events.push_back({TransportEvent::Kind::Refused, Bye{}, refuse->reason, {}});
        enet_peer_disconnect(connecting_, 0);
        connecting_ = nullptr;
    } else if (!std::holds_alternative<Input>(*packet)) {
        ++badPackets_;
    }
}

void Transport::HandleHello(ENetPeer* peer, const Hello& hello, std::vector<TransportEvent>& events)
{
    const bool sameProof = SameProof(hello.codeProof, CodeProof(options_.code));
    RefuseReason reason = RefuseReason::WrongCode;
    if (hello.protocol != options_.protocol || hello.game != options_.game)
        reason = RefuseReason::WrongVersion;
    else if (sameProof) {
        joined_ = peer;
        badFromPeer_ = 0;
        SendTo(peer, Welcome{options_.name});
        events.push_back({TransportEvent::Kind::Joined, Bye{}, {}, hello.name});
        return;
    }
    Refuse(peer, reason);
    events.push_back({TransportEvent::Kind::RefusedGuest, Bye{}, reason, hello.name});
}

void Transport::Refuse(ENetPeer* peer, RefuseReason reason)
{
    SendTo(peer, net::Refuse{reason});
    enet_peer_disconnect_later(peer, 0);
}

void Transport::SendTo(ENetPeer* peer, const Packet& packet)
{
    const std::vector<std::uint8_t> bytes = Encode(packet);
    const bool isInput = std::holds_alternative<Input>(packet);
    ENetPacket* enetPacket =
        enet_packet_create(bytes.data(), bytes.size(), isInput ? 0u : static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE));
    if (!enetPacket)
        return;
    if (enet_peer_send(peer, isInput ? kInputChannel : kControlChannel, enetPacket) != 0)
        enet_packet_destroy(enetPacket);
    else
        bytesSent_ += bytes.size();
}

bool Transport::Send(const Packet& packet)
{
    if (!joined_)
        return false;
    SendTo(joined_, packet);
    return true;
}

void Transport::Flush() { enet_host_flush(host_); }

void Transport::SetClockForTest(std::uint32_t milliseconds) { enet_time_set(milliseconds); }

void Transport::SendBytesForTest(const std::vector<std::uint8_t>& bytes, bool reliable)
{
    if (!joined_)
        return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE) : 0u);
    if (packet && enet_peer_send(joined_, reliable ? kControlChannel : kInputChannel, packet) != 0)
        enet_packet_destroy(packet);
}

void Transport::Disconnect()
{
    if (joined_) {
        enet_peer_disconnect_later(joined_, 0);
        enet_host_flush(host_);
        joined_ = nullptr;
    }
}

void Transport::CountBadPacket()
{
    std::vector<TransportEvent> events;
    AddBadPacket(events);
    pendingEvents_.insert(pendingEvents_.end(), events.begin(), events.end());
}

void Transport::AddBadPacket(std::vector<TransportEvent>& events)
{
    ++badPackets_;
    if (joined_ && ++badFromPeer_ > options_.badPacketLimit) {
        enet_peer_disconnect_now(joined_, 0);
        joined_ = nullptr;
        events.push_back({TransportEvent::Kind::TooManyBadPackets, Bye{}, {}, {}});
    }
}

}  // namespace net
