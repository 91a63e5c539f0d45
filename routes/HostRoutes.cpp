/*
 * Gathers the ways a guest can reach a host, and the guest's search through the lobby. HostRoutes
 * starts, on construction, a LAN announcer, a lobby rendezvous that shares the ENet socket through
 * a raw hook, and a port mapping opened on a detached thread. Service must be called regularly
 * with the current time, which the hook's handler also reads. The accessors report what the lobby
 * and the mapping found, and RouteOf sorts a connected peer by how it arrived. FindHostByCode is
 * the guest's blocking search; HostSearch runs it on a detached thread and hands the result over
 * once through Take.
 */
#include "routes/HostRoutes.h"

#include <enet/enet.h>
#include <netinet/in.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "routes/EnetRawHook.h"
#include "routes/LanDiscovery.h"
#include "routes/PortMapping.h"
#include "net/Transport.h"
#include "routes/UdpSocket.h"

namespace net {

namespace {

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    // A steady clock never goes back when the wall clock is changed, so elapsed times stay
    // non-negative.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool IsPrivateAddress(std::uint32_t address)
{
    return (address >> 24) == 10 || (address >> 20) == (172u << 4 | 1) || (address >> 16) == (192u << 8 | 168) ||
           (address >> 24) == 127 || (address >> 16) == (169u << 8 | 254);
}

rendezvous::Endpoint ConnectedPeer(const Transport& transport)
{
    const ENetHost* host = transport.enetHost();
    // Only the first connected peer is returned; when none is connected the result is a default
    // endpoint.
    for (std::size_t i = 0; i < host->peerCount; ++i)
        if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
            return {ntohl(host->peers[i].address.host), host->peers[i].address.port};
    return {};
}

HostRoutes::HostRoutes(Transport& transport, HostRoutesOptions options)
    : transport_(transport), options_(std::move(options)), port_(transport.port())
{
    std::string error;
    if (options_.announce) {
        announcer_ = std::make_unique<lan::Announcer>(options_.name, port_, error, options_.discoveryPort);
        if (!announcer_->valid())
            announcer_.reset();  // another game of this machine answers already
    }
    if (options_.lobby) {
        // The lobby registers the play code, plus the watch code when one is given.
        std::vector<std::string> codes{options_.code};
        if (!options_.watchCode.empty())
            codes.push_back(options_.watchCode);
        rendezvous_ = std::make_unique<rendezvous::HostRendezvous>(*options_.lobby, codes, rendezvous::PunchTiming{},
                                                                   options_.maxWatchers + 1);
        hook_ = std::make_unique<EnetRawHook>(
            transport_.enetHost(), [this](const rendezvous::Endpoint& from, const std::uint8_t* bytes, std::size_t size) {
                // The handler runs inside ENet's receiving and has no time of its own: it uses the
                // time of the last Service call.
                return rendezvous_->Receive(from, bytes, size, nowMs_, hook_->sender());
            });
    }
    if (options_.mapPort) {
        mapping_ = std::make_shared<MappingState>();
        // The thread holds its own shared pointer to the state, so the state outlives this object
        // when the mapping opens late. Every field is written under the mutex, which the accessors
        // also take.
        std::thread([state = mapping_, port = port_, mappingOptions = options_.mapping] {
            std::string why;
            auto mapping = PortMapping::Open(port, mappingOptions, why);
            std::lock_guard lock(state->mutex);
            state->mapping = std::move(mapping);
            state->error = why;
            state->tried = true;
        }).detach();
    }
}

HostRoutes::~HostRoutes()
{
    // The lobby is told to drop the registration while the hook can still send; the hook is then
    // released.
    if (rendezvous_ && hook_)
        rendezvous_->Unregister(hook_->sender());
    hook_.reset();
    // The mapping is removed as it goes, here or in its thread, whichever ends last.
    if (mapping_) {
        std::unique_ptr<PortMapping> mapping;
        {
            std::lock_guard lock(mapping_->mutex);
            // The mapping is moved out under the lock and destroyed when this block ends, outside
            // the lock.
            mapping = std::move(mapping_->mapping);
        }
    }
}

void HostRoutes::Service(std::int64_t nowMs, bool waitingForGuest)
{
    // The time is kept for the hook's handler, which may run between calls.
    nowMs_ = nowMs;
    if (announcer_) {
        announcer_->SetWaiting(waitingForGuest);
        announcer_->Service(nowMs);
    }
    if (rendezvous_)
        rendezvous_->Update(nowMs, hook_->sender());
}

std::optional<rendezvous::Endpoint> HostRoutes::mapped() const
{
    if (!mapping_)
        return std::nullopt;
    std::lock_guard lock(mapping_->mutex);
    if (!mapping_->mapping)
        return std::nullopt;
    return mapping_->mapping->publicEndpoint();
}

std::string HostRoutes::mappingMethod() const
{
    if (!mapping_)
        return "";
    std::lock_guard lock(mapping_->mutex);
    return mapping_->mapping ? mapping_->mapping->method() : "";
}

bool HostRoutes::mappingTried() const
{
    if (!mapping_)
        return false;
    std::lock_guard lock(mapping_->mutex);
    return mapping_->tried;
}

std::string HostRoutes::mappingError() const
{
    if (!mapping_)
        return "";
    std::lock_guard lock(mapping_->mutex);
    return mapping_->error;
}

std::optional<rendezvous::Endpoint> HostRoutes::lobbySees() const
{
    if (!rendezvous_ || !rendezvous_->registered())
        return std::nullopt;
    return rendezvous_->seen();
}

bool HostRoutes::codeTakenAtLobby() const
{
    return rendezvous_ && rendezvous_->refused() == rendezvous::RefuseReason::TagTaken;
}

rendezvous::Route HostRoutes::RouteOf(const rendezvous::Endpoint& peer) const
{
    using rendezvous::Route;
    // A relayed peer comes from the lobby's address, on the port of its own relay.
    if (rendezvous_ && rendezvous_->RelaysThrough(peer))
        return Route::Relayed;
    if (const rendezvous::Puncher* puncher = rendezvous_ ? rendezvous_->PuncherOf(peer) : nullptr;
        puncher && puncher->reached())
        return Route::Punched;
    if (IsPrivateAddress(peer.address))
        return Route::Local;
    // A public address counts as Mapped only when a port mapping has been opened; otherwise as
    // Direct.
    return mapped() ? Route::Mapped : Route::Direct;
}

GuestRoute FindHostByCode(const rendezvous::Endpoint& lobby, const std::string& code)
{
    using rendezvous::GuestRendezvous;
    GuestRoute route;
    const std::int64_t start = SteadyMs();
    UdpSocket socket(0, 0, false, route.error);
    if (!socket.valid())
        return route;
    route.localPort = socket.port();
    const rendezvous::SendDatagram send = [&](const rendezvous::Endpoint& to, const std::vector<std::uint8_t>& bytes,
                                              int ttl) { socket.Send(to, bytes, ttl); };
    GuestRendezvous rendezvous(lobby, code, start);
    // Loops until the rendezvous finishes, waiting at most 10 ms on the socket between updates and
    // draining every datagram that has arrived.
    while (!rendezvous.done()) {
        rendezvous.Update(SteadyMs(), send);
        socket.Wait(10);
        rendezvous::Endpoint from;
        while (auto bytes = socket.Receive(from))
            rendezvous.Receive(from, bytes->data(), bytes->size(), SteadyMs(), send);
    }
    route.elapsedMs = SteadyMs() - start;
    route.failure = rendezvous.failure();
    route.refused = rendezvous.refused();
    // route is set to Punched whenever the state is not Relayed, even after a failure, so callers
    // should check found first.
    route.found = rendezvous.state() != GuestRendezvous::State::Failed;
    route.route = rendezvous.state() == GuestRendezvous::State::Relayed ? rendezvous::Route::Relayed
                                                                        : rendezvous::Route::Punched;
    route.connectTo = rendezvous.connectTo();
    route.host = rendezvous.host();
    return route;
}

HostSearch::HostSearch(const std::string& lobby, const std::string& code)
{
    std::thread([answer = answer_, lobby, code] {
        GuestRoute found;
        // Reported when the lobby's name does not resolve, as no search is made then.
        found.failure = rendezvous::GuestRendezvous::Failure::NoLobby;
        if (const auto where = rendezvous::ResolveEndpoint(lobby, rendezvous::kDefaultLobbyPort))
            found = FindHostByCode(*where, code);
        std::lock_guard lock(answer->mutex);
        answer->route = std::move(found);
    }).detach();
}

std::optional<GuestRoute> HostSearch::Take()
{
    std::lock_guard lock(answer_->mutex);
    // The answer is handed over once: it is cleared as it is taken, so later calls get nothing
    // until a new answer arrives.
    return std::exchange(answer_->route, std::nullopt);
}

}  // namespace net
