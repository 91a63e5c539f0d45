/*
 * Runs the network side of a match over ENet, with libsodium for keys and sealing. A host listens
 * with places for one guest, for strangers still in their handshake and for watchers; a guest
 * connects to a single host. On connect, the host sends a Challenge carrying a salt, a nonce and
 * the stretch cost. The guest stretches the match code with Argon2id, answers with a Hello whose
 * keyed proof covers both nonces, and derives the session keys. The host checks the proof, derives
 * the same keys in mirror order and sends a sealed Welcome. From then on, every packet to or from
 * the joined peer goes through a PacketSeal. Service drains ENet's events into TransportEvents and
 * then evicts slow strangers (host) or gives up on a silent host (guest).
 */
#include "net/Transport.h"

#include <enet/enet.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <utility>

namespace net {

namespace {

// Reliable control traffic uses channel 0 and unreliable input uses channel 1; SendRaw picks the
// channel from the reliability flag, and PacketSeal::Open rejects any channel at or above
// kChannels.
constexpr enet_uint8 kControlChannel = 0;
constexpr enet_uint8 kInputChannel = 1;
constexpr std::size_t kChannels = 2;
// One guest, and room for strangers knocking at the same time (the latecomer told the
// match is busy, the would-be guest in the middle of its handshake, connects that are
// never finished), at most a few of them from any one address; a stranger that has not
// joined within the handshake's time is let go, so the places cannot be held for long.
constexpr std::size_t kPeerPlaces = 32 + 8;  // and the watchers'
// Becomes ENet's duplicatePeers, the most peers one address may hold at once; Host raises it for
// watchers when a watch code is set.
constexpr std::size_t kPlacesPerAddress = 4;
// Becomes ENet's maximumWaitingData, the cap on bytes ENet buffers before the program reads them.
constexpr std::size_t kMaxWaitingBytes = 64 * 1024;
// Wrong codes from one address: this many at once, then one more every few seconds.
constexpr double kWrongCodesAtOnce = 5;
// The try budget drains by one per this many milliseconds: five wrong codes at once block the
// address, and three seconds later one more try is allowed.
constexpr std::uint32_t kWrongCodeEveryMs = 3000;
// Bounds the size of tries_; CountWrongCode forgets the least recently updated address to make
// room for a new one.
constexpr std::size_t kAddressesRemembered = 1024;
// Caps how many ENet events one Service call handles, so a flood of packets cannot keep the caller
// inside Service indefinitely.
constexpr std::size_t kMaxEventsPerService = 512;

// ENet keeps a count of its users; the program needs it as long as a transport lives.
class EnetLibrary {
public:
    static bool Acquire()
    {
        // The function-local static runs enet_initialize once per process and caches whether it
        // succeeded; every later Acquire returns that same result.
        static const bool initialised = enet_initialize() == 0;
        return initialised;
    }
};

bool SetAddress(ENetAddress& address, const std::string& host, std::uint16_t port, bool byName)
{
    // An empty host string binds to any local address; byName lets ENet resolve a name, while
    // false accepts only a numeric IPv4 address. The function returns whether ENet accepted the
    // address.
    address.port = port;
    if (host.empty()) {
        address.host = ENET_HOST_ANY;
        return true;
    }
    return (byName ? enet_address_set_host(&address, host.c_str()) : enet_address_set_host_ip(&address, host.c_str())) == 0;
}

ENetHost* CreateHost(const ENetAddress* address, std::size_t peers)
{
    // Two channels, with no bandwidth limits given to ENet.
    ENetHost* host = enet_host_create(address, peers, kChannels, 0, 0);
    if (host) {
        // Room for the largest plain packet plus the seal's counter and tag; anything larger is
        // refused by ENet.
        host->maximumPacketSize = kMaxPacketBytes + PacketSeal::kOverheadBytes;
        host->maximumWaitingData = kMaxWaitingBytes;
        // A guest host has a single place, so its duplicate limit is one.
        host->duplicatePeers = std::min(kPlacesPerAddress, peers);
    }
    return host;
}

bool SodiumReady()
{
    // sodium_init returns 0 on first success, 1 if libsodium is already initialised and -1 on
    // failure, so ">= 0" accepts both of the first two.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// ENet 1.3 carries IPv4 only: an IPv6 address is told as such, not as a wrong name.
bool LooksLikeIpv6(const std::string& address) { return address.find(':') != std::string::npos; }

// Shared by Host and Join so that both report an IPv6 address in the same words.
constexpr std::string_view kIpv6NotSupported = "IPv6 には対応していません (IPv4 のアドレスか名前を指定してください)";

template <std::size_t Size>
std::array<std::uint8_t, Size> RandomBytes()
{
    // Filled from libsodium's random source; used here for the host's salt and for both sides'
    // nonces.
    std::array<std::uint8_t, Size> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// A keyed BLAKE2b digest of a label and both nonces.
template <std::size_t Size>
std::array<std::uint8_t, Size> KeyedDigest(const Key& key, std::string_view label, const Nonce& hostNonce,
                                           const Nonce& guestNonce)
{
    // The stretched key is the BLAKE2b key and Size is the output length. Both sides must feed the
    // label and the two nonces in this exact order, or their proofs and keys will not match.
    std::array<std::uint8_t, Size> digest{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, key.data(), key.size(), digest.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(label.data()), label.size());
    crypto_generichash_update(&state, hostNonce.data(), hostNonce.size());
    crypto_generichash_update(&state, guestNonce.data(), guestNonce.size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

// The difference is taken in unsigned arithmetic and read as signed, so it survives the 32-bit
// millisecond clock wrapping: now 5 and then 0xFFFFFFFB give 10.
std::int32_t Since(std::uint32_t now, std::uint32_t then) { return static_cast<std::int32_t>(now - then); }

// ENet gives a peer up when a reliable message goes unanswered for the timeout after
// several tries, or six times the timeout in any case. On a lossy line the tries of one
// message can take longer than the timeout while the peer keeps talking, so the plain
// "nothing heard for five seconds" is the session's to judge; this is the backstop.
void ApplyTimeout(ENetPeer* peer, std::uint32_t timeoutMs)
{
    // A try limit of 0 leaves ENet's default limit in place.
    enet_peer_timeout(peer, 0, timeoutMs, 6 * timeoutMs);
    // Pings are sent at a fifth of the timeout, but never more often than every 50 ms: 5000 gives
    // 1000 ms and 200 gives 50 ms.
    enet_peer_ping_interval(peer, std::max<std::uint32_t>(timeoutMs / 5, 50));
}

// Once connected (ENet refuses the command before): ENet would hold back unreliable
// packets on a jittery line; the input packets are tiny and each repeats the ones
// before, so they always go.
void NeverThrottle(ENetPeer* peer)
{
    // A deceleration of zero means the throttle is never lowered, so unreliable packets keep going
    // at full rate.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

}  // namespace

// Drops dashes and spaces and uppercases the rest, so "ab-cd 12" becomes "ABCD12". StretchCode and
// the code comparison in Host both go through this, so typed variants of one code give the same
// key.
std::string NormalMatchCode(const std::string& typed)
{
    std::string code;
    for (const char letter : typed)
        if (letter != '-' && letter != ' ')
            code += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return code;
}

std::optional<Key> StretchCode(const std::string& code, const Salt& salt, StretchCost cost)
{
    // The salt travels in the Challenge and is handed straight to crypto_pwhash, so its size must
    // equal libsodium's.
    static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
    if (!SodiumReady())
        return std::nullopt;
    const std::string normal = NormalMatchCode(code);
    Key key{};
    // Argon2id with the given passes and memory (KiB times 1024 bytes). A failure returns nullopt,
    // which Host reports as lack of memory and AnswerChallenge reports as a wrong version.
    if (crypto_pwhash(key.data(), key.size(), normal.data(), normal.size(), salt.data(), cost.passes,
                      static_cast<std::size_t>(cost.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return key;
}

CodeProofBytes CodeProof(const Key& stretched, const Nonce& hostNonce, const Nonce& guestNonce, Role role)
{
    // The role is part of the digest's label, so a proof made for watching never equals one made
    // for playing under the same key.
    return KeyedDigest<kCodeProofBytes>(stretched, role == Role::Player ? "Vozerore2 hello" : "Vozerore2 watch",
                                        hostNonce, guestNonce);
}

bool SameProof(const CodeProofBytes& a, const CodeProofBytes& b)
{
    // sodium_memcmp takes the same time wherever the bytes differ, so the time taken does not
    // reveal how much of a proof was right.
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

SessionKeys DeriveSessionKeys(const Key& stretched, const Nonce& hostNonce, const Nonce& guestNonce, Role role)
{
    // One digest twice the key length, under a label different from the proof's, so the proof sent
    // in the clear gives nothing of these keys.
    const auto both = KeyedDigest<2 * kKeyBytes>(
        stretched, role == Role::Player ? "Vozerore2 session" : "Vozerore2 watch session", hostNonce, guestNonce);
    SessionKeys keys;
    // The first half is the host-to-guest key and the second the guest-to-host key; the host seals
    // with the first and the guest with the second (see HandleHello and AnswerChallenge).
    std::copy_n(both.begin(), kKeyBytes, keys.hostToGuest.begin());
    std::copy_n(both.begin() + kKeyBytes, kKeyBytes, keys.guestToHost.begin());
    return keys;
}

namespace {

constexpr std::size_t kCounterBytes = 8;
// A sealed packet is an 8-byte little-endian counter followed by the ciphertext and its 16-byte
// tag; the overhead constant must match this layout.
static_assert(PacketSeal::kOverheadBytes == kCounterBytes + crypto_aead_chacha20poly1305_ietf_ABYTES);

std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> SealNonce(std::uint8_t channel,
                                                                                std::uint64_t counter)
{
    std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce{};
    // The 12-byte nonce holds the channel in byte 0 and the counter in the last 8 bytes, with
    // zeros between. Each channel keeps its own counter, so the channel byte keeps their nonces
    // apart under the same key.
    nonce[0] = channel;
    for (std::size_t i = 0; i < kCounterBytes; ++i)
        nonce[nonce.size() - kCounterBytes + i] = static_cast<unsigned char>(counter >> (8 * i));
    return nonce;
}

}  // namespace

std::vector<std::uint8_t> PacketSeal::Seal(std::span<const std::uint8_t> plain, std::uint8_t channel)
{
    // Pre-incremented, so the first packet on a channel carries counter 1; Open rejects 0. at()
    // throws for a channel outside the array.
    const std::uint64_t counter = ++sent_.at(channel);
    std::vector<std::uint8_t> sealed(kCounterBytes + plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
    for (std::size_t i = 0; i < kCounterBytes; ++i)
        sealed[i] = static_cast<std::uint8_t>(counter >> (8 * i));
    const auto nonce = SealNonce(channel, counter);
    unsigned long long length = 0;
    // No additional data is authenticated. The ciphertext and tag are written right after the
    // counter, filling the buffer sized above.
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data() + kCounterBytes, &length, plain.data(), plain.size(),
                                              nullptr, 0, nullptr, nonce.data(), sendKey_.data());
    return sealed;
}

std::optional<std::vector<std::uint8_t>> PacketSeal::Open(std::span<const std::uint8_t> sealed, std::uint8_t channel)
{
    // Packets too short to hold a counter and a tag, or on an unknown channel, are refused before
    // any work is done.
    if (channel >= kChannels || sealed.size() < kOverheadBytes)
        return std::nullopt;
    std::uint64_t counter = 0;
    for (std::size_t i = 0; i < kCounterBytes; ++i)
        counter |= static_cast<std::uint64_t>(sealed[i]) << (8 * i);
    ReplayWindow& window = received_[channel];
    // Freshness is checked before decrypting, but the counter is marked only after the tag
    // verifies, so a forged packet can never move the replay window.
    if (counter == 0 || !window.Fresh(counter))
        return std::nullopt;
    std::vector<std::uint8_t> plain(sealed.size() - kOverheadBytes);
    const auto nonce = SealNonce(channel, counter);
    unsigned long long length = 0;
    // Decrypts everything after the counter; a wrong key, channel or counter, or any altered byte,
    // fails the tag check.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, sealed.data() + kCounterBytes,
                                                  sealed.size() - kCounterBytes, nullptr, 0, nonce.data(),
                                                  receiveKey_.data()) != 0)
        return std::nullopt;
    window.Mark(counter);
    return plain;
}

bool PacketSeal::ReplayWindow::Fresh(std::uint64_t counter) const
{
    // Any counter above the highest one seen is fresh, however far ahead it is; Mark then slides
    // the window.
    if (counter > highest)
        return true;
    const std::uint64_t behind = highest - counter;
    // The bitmask covers the 64 counters up to the highest: with highest 100, counter 40 checks
    // bit 60, and counter 30 (70 behind) is refused outright.
    return behind < 64 && ((seen >> behind) & 1u) == 0;
}

void PacketSeal::ReplayWindow::Mark(std::uint64_t counter)
{
    if (counter > highest) {
        const std::uint64_t ahead = counter - highest;
        // Bit n stands for highest minus n. With highest 10 and counter 13, the mask shifts by 3
        // so the old bit 0 (for 10) becomes bit 3; a jump of 64 or more starts a fresh mask.
        seen = ahead >= 64 ? 0 : seen << ahead;
        seen |= 1u;
        highest = counter;
    } else {
        // A late counter inside the window sets the bit at its distance, so a second copy of it
        // fails Fresh.
        seen |= std::uint64_t{1} << (highest - counter);
    }
}

std::unique_ptr<Transport> Transport::Host(const std::string& bindAddress, std::uint16_t port,
                                           TransportOptions options, std::string& error)
{
    if (!EnetLibrary::Acquire() || !SodiumReady()) {
        error = "ネットワークを初期化できませんでした";
        return nullptr;
    }
    // Checked before parsing so that an IPv6 address gets its own message instead of being
    // reported as unusable.
    if (LooksLikeIpv6(bindAddress)) {
        error = kIpv6NotSupported;
        return nullptr;
    }
    ENetAddress address{};
    if (!SetAddress(address, bindAddress, port, false)) {
        error = "アドレス「" + bindAddress + "」は使えません (IPv4 のアドレスを指定してください)";
        return nullptr;
    }
    // A new salt for each hosted match, so one code gives different keys in different matches;
    // every stranger receives this same salt in its Challenge.
    const Salt salt = RandomBytes<kSaltBytes>();
    const std::optional<Key> stretched = StretchCode(options.code, salt, options.stretch);
    if (!stretched) {
        error = "対戦コードの鍵を作れませんでした (メモリが足りません)";
        return nullptr;
    }
    std::optional<Key> watchStretched;
    if (!options.watchCode.empty()) {
        // The codes are compared in normal form, so "ab-cd" and "ABCD" count as the same code.
        if (NormalMatchCode(options.watchCode) == NormalMatchCode(options.code)) {
            error = "観戦コードは対戦コードとちがうものにしてください";
            return nullptr;
        }
        watchStretched = StretchCode(options.watchCode, salt, options.stretch);
        if (!watchStretched) {
            error = "観戦コードの鍵を作れませんでした (メモリが足りません)";
            return nullptr;
        }
    }
    ENetHost* host = CreateHost(&address, kPeerPlaces);
    if (!host) {
        error = "ポート " + std::to_string(port) + " で待ち受けできませんでした (使用中かもしれません)";
        return nullptr;
    }
    // Watchers often share one address (friends behind one router): room for them too.
    if (watchStretched)
        host->duplicatePeers = kPlacesPerAddress + options.maxWatchers;
    auto transport = std::unique_ptr<Transport>(new Transport(host, std::move(options), true));
    transport->salt_ = salt;
    transport->stretched_ = *stretched;
    transport->watchStretched_ = watchStretched;
    // One record per ENet place, indexed by the peer's offset in host_->peers.
    transport->strangers_.resize(host->peerCount);
    return transport;
}

std::unique_ptr<Transport> Transport::Join(const std::string& address, std::uint16_t port,
                                           TransportOptions options, std::string& error)
{
    if (!EnetLibrary::Acquire() || !SodiumReady()) {
        error = "ネットワークを初期化できませんでした";
        return nullptr;
    }
    ENetAddress target{};
    if (LooksLikeIpv6(address) || LooksLikeIpv6(options.localAddress)) {
        error = kIpv6NotSupported;
        return nullptr;
    }
    // An empty string would mean "any address" to SetAddress, so it is refused here; the guest may
    // give a name, which ENet resolves.
    if (address.empty() || !SetAddress(target, address, port, true)) {
        error = "ホスト「" + address + "」が見つかりません";
        return nullptr;
    }
    ENetAddress local{ENET_HOST_ANY, options.localPort};
    if (!options.localAddress.empty() && !SetAddress(local, options.localAddress, options.localPort, false)) {
        error = "アドレス「" + options.localAddress + "」は使えません (IPv4 のアドレスを指定してください)";
        return nullptr;
    }
    // The guest binds only when a local address or port was given; a null address lets ENet
    // choose.
    const bool chosen = !options.localAddress.empty() || options.localPort != 0;
    ENetHost* host = CreateHost(chosen ? &local : nullptr, 1);
    if (!host) {
        error = "ネットワークを使えませんでした";
        return nullptr;
    }
    auto transport = std::unique_ptr<Transport>(new Transport(host, std::move(options), false));
    // On failure the returned transport is discarded, and its destructor tears the ENet host down.
    transport->connecting_ = enet_host_connect(host, &target, kChannels, 0);
    if (!transport->connecting_) {
        error = "ホストに接続できませんでした";
        return nullptr;
    }
    // The starting point for CheckForAnswer's noAnswerMs limit.
    transport->joinStarted_ = enet_time_get();
    ApplyTimeout(transport->connecting_, transport->options_.timeoutMs);
    return transport;
}

Transport::Transport(ENetHost* host, TransportOptions options, bool isHost)
    : host_(host), options_(std::move(options)), isHost_(isHost)
{
}

Transport::~Transport()
{
    // disconnect_now tells each peer at once without waiting for acknowledgement, and the flush
    // pushes the notices out before the host is destroyed.
    if (joined_)
        enet_peer_disconnect_now(joined_, 0);
    for (const Watcher& watcher : watchers_)
        enet_peer_disconnect_now(watcher.peer, 0);
    enet_host_flush(host_);
    enet_host_destroy(host_);
    // Wipes the stretched keys so they do not linger in freed memory.
    sodium_memzero(stretched_.data(), stretched_.size());
    if (watchStretched_)
        sodium_memzero(watchStretched_->data(), watchStretched_->size());
}

std::uint16_t Transport::port() const { return host_->address.port; }

// ENet's round-trip estimate for the joined peer, or 0 while none has joined.
std::uint32_t Transport::roundTripMs() const { return joined_ ? joined_->roundTripTime : 0; }

std::vector<TransportEvent> Transport::Service()
{
    // Events that CountBadPacket queued between calls come out first.
    std::vector<TransportEvent> events = std::exchange(pendingEvents_, {});
    ENetEvent event;
    // A service timeout of 0 never blocks: the loop ends when ENet has nothing left or the cap is
    // reached.
    for (std::size_t handled = 0; handled < kMaxEventsPerService && enet_host_service(host_, &event, 0) > 0;
         ++handled) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: HandleConnect(event.peer, events); break;
        case ENET_EVENT_TYPE_RECEIVE: {
            // The bytes are copied and ENet's packet is freed before any handler runs, so no
            // return path inside the handlers can leak it.
            std::vector<std::uint8_t> bytes(event.packet->data, event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
            HandleReceive(event.peer, event.channelID, std::move(bytes), events);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(event.peer, events); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }
    if (isHost_)
        LetStrangersGo();
    else
        CheckForAnswer(events);
    return events;
}

void Transport::HandleConnect(ENetPeer* peer, std::vector<TransportEvent>& events)
{
    // Every new connection, on either side, gets the backstop timeout and the disabled throttle.
    ApplyTimeout(peer, options_.timeoutMs);
    NeverThrottle(peer);
    if (!isHost_)
        return;  // the host speaks first
    // Without a watch code the host turns a second connection away at once; with one, the newcomer
    // may still be a watcher, so it is challenged.
    if (joined_ && !watchStretched_) {
        Refuse(peer, RefuseReason::Busy, {}, events);
        return;
    }
    if (TooManyTries(peer->address.host)) {
        Refuse(peer, RefuseReason::TooManyTries, {}, events);
        return;
    }
    // The nonce is kept per place for checking the proof later; challenged allows exactly one
    // Hello in reply.
    Stranger& stranger = StrangerAt(peer);
    stranger.nonce = RandomBytes<kNonceBytes>();
    stranger.challenged = true;
    SendTo(peer, Challenge{salt_, stranger.nonce, options_.stretch.passes, options_.stretch.memoryKiB});
}

void Transport::HandleDisconnect(ENetPeer* peer, std::vector<TransportEvent>& events)
{
    // A departing watcher is simply removed; the joined peer yields Disconnected; a host that
    // never answered yields NoAnswer.
    if (WatcherAt(peer)) {
        LetWatcherGo(peer);
    } else if (peer == joined_) {
        joined_ = nullptr;
        events.push_back({TransportEvent::Kind::Disconnected, Bye{}, {}, {}});
    } else if (peer == connecting_) {
        // The host never welcomed us: gone before it answered, or never there.
        connecting_ = nullptr;
        events.push_back({TransportEvent::Kind::NoAnswer, Bye{}, {}, {}});
    }
    // The place's stranger record is cleared so the next connection there starts fresh.
    if (isHost_)
        StrangerAt(peer) = {};
}

Transport::Stranger& Transport::StrangerAt(ENetPeer* peer)
{
    // connectID changes with each new connection, so a record left by an earlier connection in the
    // same place is discarded instead of reused.
    Stranger& stranger = strangers_.at(static_cast<std::size_t>(peer - host_->peers));
    if (stranger.connectId != peer->connectID || stranger.firstSeen == 0) {
        stranger = {};
        stranger.connectId = peer->connectID;
        // Setting the low bit keeps the stamp odd and thus nonzero: a time of 4000 is stored as
        // 4001.
        stranger.firstSeen = enet_time_get() | 1u;  // never 0, which marks a free place
    }
    return stranger;
}

// A place held by a stranger that has not joined in time is taken back, whatever it is
// doing: a connect never finished, a hello never said, a refusal not yet acknowledged.
void Transport::LetStrangersGo()
{
    const enet_uint32 now = enet_time_get();
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        // Free places lose their records, whatever they held.
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) {
            strangers_[i] = {};
            continue;
        }
        if (peer == joined_ || WatcherAt(peer))
            continue;
        // The joined peer and watchers are exempt; any other peer is dropped once handshakeMs has
        // passed since its place was first seen.
        if (Since(now, StrangerAt(peer).firstSeen) > static_cast<std::int32_t>(options_.handshakeMs)) {
            enet_peer_disconnect_now(peer, 0);
            strangers_[i] = {};
        }
    }
}

void Transport::CheckForAnswer(std::vector<TransportEvent>& events)
{
    // Only the guest's pending connection is checked, and only after noAnswerMs has elapsed since
    // Join.
    if (!connecting_ || Since(enet_time_get(), joinStarted_) <= static_cast<std::int32_t>(options_.noAnswerMs))
        return;
    // enet_peer_reset drops the connection without telling the host.
    enet_peer_reset(connecting_);
    connecting_ = nullptr;
    events.push_back({TransportEvent::Kind::NoAnswer, Bye{}, {}, {}});
}

void Transport::HandleReceive(ENetPeer* peer, std::uint8_t channel, std::vector<std::uint8_t> bytes,
                              std::vector<TransportEvent>& events)
{
    // Every received byte is counted, including bytes that are then rejected.
    bytesReceived_ += bytes.size();
    // The order of checks matters: a watcher or the joined peer is served before the host's
    // stranger path, and anything matching no role is only counted.
    if (Watcher* watcher = WatcherAt(peer))
        ReceiveFromWatcher(*watcher);
    else if (peer == joined_)
        ReceiveFromJoined(channel, bytes, events);
    else if (isHost_)
        ReceiveAsHost(peer, bytes, events);
    else if (peer == connecting_)
        ReceiveAsGuest(channel, bytes, events);
    else
        ++rejectedPackets_;
}

void Transport::ReceiveFromJoined(std::uint8_t channel, const std::vector<std::uint8_t>& bytes,
                                  std::vector<TransportEvent>& events)
{
    // Before a seal exists nothing from the joined peer can be opened, so everything is rejected.
    const std::optional<std::vector<std::uint8_t>> opened = seal_ ? seal_->Open(bytes, channel) : std::nullopt;
    if (!opened) {
        ++rejectedPackets_;  // not from the peer, or not now: never obeyed, never held against the peer
        return;
    }
    std::optional<Packet> packet = Decode(*opened);
    // Handshake packets after joining count as bad packets, so enough of them disconnect the peer
    // through AddBadPacket.
    if (!packet || std::holds_alternative<Hello>(*packet) || std::holds_alternative<Challenge>(*packet)) {
        AddBadPacket(events);
        return;
    }
    // Control messages come only on the reliable channel, input only on its own.
    if (TravelsUnreliably(*packet) != (channel == kInputChannel)) {
        ++rejectedPackets_;
        return;
    }
    events.push_back({TransportEvent::Kind::Received, std::move(*packet), {}, {}});
}

void Transport::ReceiveAsHost(ENetPeer* peer, const std::vector<std::uint8_t>& bytes,
                              std::vector<TransportEvent>& events)
{
    // Before joining, the hello answering our challenge is the one thing a peer may say.
    std::optional<Packet> packet = Decode(bytes);
    Stranger& stranger = StrangerAt(peer);
    if (packet && std::holds_alternative<Hello>(*packet) && stranger.challenged) {
        stranger.challenged = false;
        if (joined_ && !watchStretched_)  // another guest finished its handshake first
            Refuse(peer, RefuseReason::Busy, std::get<Hello>(*packet).name, events);
        else
            HandleHello(peer, std::get<Hello>(*packet), events);
        return;
    }
    // Anything else from a stranger, including a second Hello, drops the connection at once and
    // clears its record.
    ++rejectedPackets_;
    enet_peer_disconnect_now(peer, 0);
    stranger = {};
}

void Transport::ReceiveAsGuest(std::uint8_t channel, const std::vector<std::uint8_t>& bytes,
                               std::vector<TransportEvent>& events)
{
    // Once our hello is out, the host's welcome comes sealed; its first input may
    // overtake it (they travel on different channels) and is let go, repeated later.
    if (seal_) {
        // Once sealed, an opened packet that is not the Welcome is ignored, as the overtaking
        // input described above.
        if (const std::optional<std::vector<std::uint8_t>> opened = seal_->Open(bytes, channel)) {
            const std::optional<Packet> packet = Decode(*opened);
            if (const auto* welcome = packet ? std::get_if<Welcome>(&*packet) : nullptr) {
                joined_ = connecting_;
                connecting_ = nullptr;
                events.push_back({TransportEvent::Kind::Joined, Bye{}, {}, welcome->name});
            }
            return;
        }
    }
    const std::optional<Packet> packet = Decode(bytes);
    // A Challenge is answered only before our seal exists, so a later Challenge cannot restart the
    // handshake.
    if (const auto* challenge = packet ? std::get_if<Challenge>(&*packet) : nullptr; challenge && !seal_) {
        AnswerChallenge(*challenge, events);
    } else if (const auto* refuse = packet ? std::get_if<net::Refuse>(&*packet) : nullptr) {
        events.push_back({TransportEvent::Kind::Refused, Bye{}, refuse->reason, {}});
        // The graceful disconnect lets ENet finish the exchange; the refusal is already reported.
        enet_peer_disconnect(connecting_, 0);
        connecting_ = nullptr;
    } else {
        ++rejectedPackets_;
    }
}

void Transport::AnswerChallenge(const Challenge& challenge, std::vector<TransportEvent>& events)
{
    // A host asking for a weaker stretch than ours would let whoever plays it search our
    // code from the proof faster: it is not a host of this game.
    const bool weak = challenge.stretchPasses < options_.stretch.passes || challenge.stretchKiB < options_.stretch.memoryKiB;
    const std::optional<Key> stretched =
        weak ? std::nullopt : StretchCode(options_.code, challenge.salt, {challenge.stretchPasses, challenge.stretchKiB});
    if (!stretched) {
        // A weak host and a failed stretch are both reported as a wrong version.
        events.push_back({TransportEvent::Kind::Refused, Bye{}, RefuseReason::WrongVersion, {}});
        enet_peer_disconnect(connecting_, 0);
        connecting_ = nullptr;
        return;
    }
    Hello hello;
    hello.protocol = options_.protocol;
    hello.game = options_.game;
    hello.name = options_.name;
    // A new nonce for each answer; since the proof covers both nonces, a recorded proof does not
    // fit another challenge.
    hello.nonce = RandomBytes<kNonceBytes>();
    const Role role = options_.watching ? Role::Watcher : Role::Player;
    hello.codeProof = CodeProof(*stretched, challenge.nonce, hello.nonce, role);
    sentHello_ = options_.helloForTest.empty() ? Encode(hello) : options_.helloForTest;
    // The Hello goes unsealed and reliable; the seal is set up only afterwards, so from here on
    // ReceiveAsGuest expects sealed packets.
    SendRaw(connecting_, sentHello_, true);
    const SessionKeys keys = DeriveSessionKeys(*stretched, challenge.nonce, hello.nonce, role);
    // The guest seals with guestToHost and opens with hostToGuest, the mirror of the host's order.
    seal_.emplace(keys.guestToHost, keys.hostToGuest);
}

void Transport::HandleHello(ENetPeer* peer, const Hello& hello, std::vector<TransportEvent>& events)
{
    const std::uint32_t address = peer->address.host;
    // Checks run in order: version, try budget, watch proof, play proof, then a free seat. The
    // watch proof comes before the play proof so a right watch proof never costs a try.
    if (hello.protocol != options_.protocol || hello.game != options_.game) {
        Refuse(peer, RefuseReason::WrongVersion, hello.name, events);
    } else if (TooManyTries(address)) {
        Refuse(peer, RefuseReason::TooManyTries, hello.name, events);
    } else if (AdmitWatcher(peer, hello)) {
        return;
    } else if (!SameProof(hello.codeProof, CodeProof(stretched_, StrangerAt(peer).nonce, hello.nonce))) {
        CountWrongCode(address);
        Refuse(peer, RefuseReason::WrongCode, hello.name, events);
    } else if (joined_) {
        Refuse(peer, RefuseReason::Busy, hello.name, events);  // another guest finished its handshake first
    } else {
        // The stranger record is cleared only after its nonce has been used for the keys.
        const SessionKeys keys = DeriveSessionKeys(stretched_, StrangerAt(peer).nonce, hello.nonce);
        seal_.emplace(keys.hostToGuest, keys.guestToHost);
        StrangerAt(peer) = {};
        // joined_ is set before SendTo so that the Welcome goes out sealed; the guest accepts only
        // a sealed Welcome.
        joined_ = peer;
        badFromPeer_ = 0;
        SendTo(peer, Welcome{options_.name});
        events.push_back({TransportEvent::Kind::Joined, Bye{}, {}, hello.name});
    }
}

void Transport::Refuse(ENetPeer* peer, RefuseReason reason, const std::string& name,
                       std::vector<TransportEvent>& events)
{
    // Sent unsealed because the peer has not joined; disconnect_later lets the queued refusal go
    // out before the disconnect.
    SendTo(peer, net::Refuse{reason});
    enet_peer_disconnect_later(peer, 0);
    events.push_back({TransportEvent::Kind::RefusedGuest, Bye{}, reason, name});
}

bool Transport::TooManyTries(std::uint32_t address)
{
    // An address with no record has a full budget, and no record is created for it here.
    const auto found = tries_.find(address);
    if (found == tries_.end())
        return false;
    TryBudget& budget = found->second;
    const std::uint32_t now = enet_time_get();
    // The count drains by elapsed time over 3000 ms. Five tries stamped at t read 4.5 at t+1500
    // (blocked, above 4) and 4 at t+3000 (allowed).
    budget.tries = std::max(0.0, budget.tries - Since(now, budget.updated) / static_cast<double>(kWrongCodeEveryMs));
    budget.updated = now;
    return budget.tries > kWrongCodesAtOnce - 1;
}

void Transport::CountWrongCode(std::uint32_t address)
{
    // Makes room with a linear scan for the least recently updated address; an address already
    // known needs no room.
    if (tries_.size() >= kAddressesRemembered && !tries_.contains(address)) {
        // Forget the address heard from longest ago.
        const auto oldest = std::min_element(tries_.begin(), tries_.end(), [](const auto& a, const auto& b) {
            return a.second.updated < b.second.updated;
        });
        tries_.erase(oldest);
    }
    // Applies the decay first, so the new try is added to the budget as it stands now.
    TooManyTries(address);  // brings the budget up to now
    TryBudget& budget = tries_[address];
    budget.tries += 1;
    budget.updated = enet_time_get();
}

void Transport::SendTo(ENetPeer* peer, const Packet& packet)
{
    std::vector<std::uint8_t> bytes = Encode(packet);
    // Only the joined peer's packets are sealed; strangers get the Challenge and Refuse in the
    // clear.
    const bool reliable = !TravelsUnreliably(packet);
    if (peer == joined_ && seal_)
        bytes = seal_->Seal(bytes, reliable ? kControlChannel : kInputChannel);
    SendRaw(peer, bytes, reliable);
}

void Transport::SendRaw(ENetPeer* peer, const std::vector<std::uint8_t>& bytes, bool reliable)
{
    ENetPacket* enetPacket =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE) : 0u);
    if (!enetPacket)
        return;
    // ENet takes the packet only when the send succeeds; otherwise it is freed here, and
    // bytesSent_ counts only queued bytes.
    if (enet_peer_send(peer, reliable ? kControlChannel : kInputChannel, enetPacket) != 0)
        enet_packet_destroy(enetPacket);
    else
        bytesSent_ += bytes.size();
}

bool Transport::Send(const Packet& packet)
{
    // Returns false when no peer has joined, and nothing is sent.
    if (!joined_)
        return false;
    SendTo(joined_, packet);
    return true;
}

// Sends whatever is queued now instead of waiting for the next Service.
void Transport::Flush() { enet_host_flush(host_); }

// enet_time_set moves ENet's clock, which every timing here reads.
void Transport::SetClockForTest(std::uint32_t milliseconds) { enet_time_set(milliseconds); }

void Transport::SendBytesForTest(const std::vector<std::uint8_t>& bytes, bool reliable, bool sealed)
{
    if (!joined_)
        return;
    SendRaw(joined_, sealed && seal_ ? seal_->Seal(bytes, reliable ? kControlChannel : kInputChannel) : bytes, reliable);
}

std::vector<std::uint8_t> Transport::SealForTest(const Packet& packet)
{
    const std::vector<std::uint8_t> bytes = Encode(packet);
    return seal_ ? seal_->Seal(bytes, TravelsUnreliably(packet) ? kInputChannel : kControlChannel) : bytes;
}

void Transport::Disconnect()
{
    if (joined_) {
        // joined_ is cleared at once, so the later disconnect event from ENet no longer matches it
        // and raises no Disconnected event.
        enet_peer_disconnect_later(joined_, 0);
        enet_host_flush(host_);
        joined_ = nullptr;
    }
}

void Transport::CountBadPacket()
{
    std::vector<TransportEvent> events;
    AddBadPacket(events);
    // The event is held until the next Service returns it.
    pendingEvents_.insert(pendingEvents_.end(), events.begin(), events.end());
}

void Transport::AddBadPacket(std::vector<TransportEvent>& events)
{
    ++badPackets_;
    // badFromPeer_ counts toward badPacketLimit and is reset in HandleHello when a guest joins;
    // exceeding the limit drops the peer at once.
    if (joined_ && ++badFromPeer_ > options_.badPacketLimit) {
        enet_peer_disconnect_now(joined_, 0);
        joined_ = nullptr;
        events.push_back({TransportEvent::Kind::TooManyBadPackets, Bye{}, {}, {}});
    }
}

}  // namespace net

namespace net {

// A watcher proves the watch code; a full house is told it is busy. Neither a right
// nor a wrong watch proof costs the address a try (a wrong one is counted when it
// proves the play code neither).
bool Transport::AdmitWatcher(ENetPeer* peer, const Hello& hello)
{
    // Read before the stranger record is cleared below.
    const Nonce hostNonce = StrangerAt(peer).nonce;
    // False sends HandleHello on to check the play proof.
    if (!watchStretched_ || !SameProof(hello.codeProof, CodeProof(*watchStretched_, hostNonce, hello.nonce, Role::Watcher)))
        return false;
    if (watchers_.size() >= options_.maxWatchers) {
        // The refusal's event is discarded, so a watcher turned away for a full house raises no
        // RefusedGuest event, and returning true costs the address no try.
        std::vector<TransportEvent> ignored;
        Refuse(peer, RefuseReason::Busy, hello.name, ignored);
        return true;
    }
    const SessionKeys keys = DeriveSessionKeys(*watchStretched_, hostNonce, hello.nonce, Role::Watcher);
    StrangerAt(peer) = {};
    // The connectID is kept so the watcher's id changes if another connection later takes this
    // place.
    watchers_.push_back(Watcher{peer, peer->connectID, PacketSeal(keys.hostToGuest, keys.guestToHost)});
    // The Welcome is sealed with the watcher's own seal; the guest-side handshake accepts only a
    // sealed Welcome.
    const std::vector<std::uint8_t> welcome = watchers_.back().seal.Seal(Encode(Welcome{options_.name}), kControlChannel);
    SendRaw(peer, welcome, true);
    return true;
}

Transport::Watcher* Transport::WatcherAt(ENetPeer* peer)
{
    for (Watcher& watcher : watchers_)
        if (watcher.peer == peer)
            return &watcher;
    return nullptr;
}

const Transport::Watcher* Transport::FindWatcher(WatcherId id) const
{
    // An id is the place index shifted up 32 bits, ORed with the connectID: place 3 with connectID
    // 7 gives 12884901895.
    for (const Watcher& watcher : watchers_)
        if ((static_cast<WatcherId>(watcher.peer - host_->peers) << 32 | watcher.connectId) == id)
            return &watcher;
    return nullptr;
}

Transport::Watcher* Transport::FindWatcher(WatcherId id)
{
    // Reuses the const search and hands back a mutable pointer into watchers_.
    return const_cast<Watcher*>(std::as_const(*this).FindWatcher(id));
}

std::vector<Transport::WatcherId> Transport::Watchers() const
{
    std::vector<WatcherId> ids;
    for (const Watcher& watcher : watchers_)
        ids.push_back(static_cast<WatcherId>(watcher.peer - host_->peers) << 32 | watcher.connectId);
    return ids;
}

// A watcher has nothing to say to the match: whatever it sends, sealed or not, is
// dropped unread, and a watcher that keeps sending is let go.
void Transport::ReceiveFromWatcher(Watcher& watcher)
{
    // Any packet at all ends the watcher, on its first packet.
    ++rejectedPackets_;
    ++watchersDropped_;
    // The peer is copied out first because LetWatcherGo erases the watcher this reference points
    // into.
    ENetPeer* peer = watcher.peer;
    LetWatcherGo(peer);
    enet_peer_disconnect_now(peer, 0);
}

void Transport::LetWatcherGo(ENetPeer* peer)
{
    // On the host, the place's stranger record is cleared too, if the place is in range.
    std::erase_if(watchers_, [peer](const Watcher& watcher) { return watcher.peer == peer; });
    const std::size_t place = static_cast<std::size_t>(peer - host_->peers);
    if (place < strangers_.size())
        strangers_[place] = {};
}

bool Transport::SendToWatcher(WatcherId id, const Packet& packet)
{
    Watcher* watcher = FindWatcher(id);
    if (!watcher)
        return false;
    // Every watcher packet is sealed on the control channel and sent reliably; the bytes added to
    // bytesSent_ are also credited to watcherBytesSent_, and nothing is credited if ENet refused
    // the packet.
    const std::vector<std::uint8_t> sealed = watcher->seal.Seal(Encode(packet), kControlChannel);
    const std::uint64_t before = bytesSent_;
    SendRaw(watcher->peer, sealed, true);
    watcherBytesSent_ += bytesSent_ - before;
    return true;
}

std::size_t Transport::WatcherBacklog(WatcherId id) const
{
    const Watcher* watcher = FindWatcher(id);
    if (!watcher)
        return 0;
    // Commands still queued plus reliable ones not yet acknowledged: a measure of how far behind
    // this watcher is.
    return enet_list_size(&watcher->peer->outgoingCommands) + enet_list_size(&watcher->peer->sentReliableCommands);
}

void Transport::DropWatcher(WatcherId id)
{
    if (const Watcher* watcher = FindWatcher(id)) {
        // The peer is copied before LetWatcherGo erases the watcher the pointer refers to.
        ENetPeer* peer = watcher->peer;
        LetWatcherGo(peer);
        enet_peer_disconnect_now(peer, 0);
    }
}

}  // namespace net
