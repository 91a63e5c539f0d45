#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "routes/PortMapping.h"
#include "routes/Rendezvous.h"
#include "routes/RendezvousClient.h"

namespace net {

class Transport;
class EnetRawHook;
namespace lan {
class Announcer;
}

// Everything a hosting game does besides waiting on its port, so that a guest finds
// it: answers the local network's query, maps the port on the router (in a thread of
// its own, as the router may take a second or two to answer; hosting goes on as
// before without it), and, with a lobby, registers there and punches toward the
// guests and watchers it introduces, all from the connection's one socket. Everything is undone
// when the object goes: the mapping removed, the registration dropped.
struct HostRoutesOptions {
    std::string name;          // shown in other machines' lists of the local network
    std::string code;          // registered with the lobby as its tag only
    // The code watchers present (empty: nobody may watch): registered too, for as long
    // as the game hosts, so that watchers find it by that code alone.
    std::string watchCode;
    std::size_t maxWatchers = 8;  // the lobby's introductions punched at once: these and the guest
    std::optional<rendezvous::Endpoint> lobby;
    bool announce = true;
    bool mapPort = true;
    PortMappingOptions mapping;
    std::uint16_t discoveryPort = 24719;  // tests use another
};

class HostRoutes {
public:
    HostRoutes(Transport& transport, HostRoutesOptions options);
    ~HostRoutes();
    HostRoutes(const HostRoutes&) = delete;
    HostRoutes& operator=(const HostRoutes&) = delete;

    // Answers, refreshes and probes what is due; call often (from the connection's
    // thread), before the connection's own Service().
    void Service(std::int64_t nowMs, bool waitingForGuest);

    // The router's outside address and port once mapped (and by which method).
    std::optional<rendezvous::Endpoint> mapped() const;
    std::string mappingMethod() const;
    // Set when the port mapping has been tried, with why it failed if it did.
    bool mappingTried() const;
    std::string mappingError() const;
    // The host's address and port as the lobby sees them, once registered.
    std::optional<rendezvous::Endpoint> lobbySees() const;
    // The lobby refused the code (another host waits under it).
    bool codeTakenAtLobby() const;

    // How the guest (or a watcher) at `peer` came in.
    rendezvous::Route RouteOf(const rendezvous::Endpoint& peer) const;

private:
    Transport& transport_;
    HostRoutesOptions options_;
    std::uint16_t port_;
    std::unique_ptr<lan::Announcer> announcer_;
    std::unique_ptr<rendezvous::HostRendezvous> rendezvous_;
    std::unique_ptr<EnetRawHook> hook_;
    std::int64_t nowMs_ = 0;

    // Shared with the thread that maps the port, which may outlive this object (a
    // router slow to answer must not hold up the end of hosting): whichever of the two
    // goes last removes the mapping.
    struct MappingState {
        std::mutex mutex;
        std::unique_ptr<PortMapping> mapping;
        bool tried = false;
        std::string error;
    };
    std::shared_ptr<MappingState> mapping_;
};

// A guest's way to a host by the code alone: asks the lobby, punches, and asks for the
// relay when no probe got through. Blocks for at most about five seconds; call it away
// from the window's thread. The connection must then start from `localPort`.
struct GuestRoute {
    bool found = false;
    rendezvous::Route route = rendezvous::Route::Punched;
    rendezvous::Endpoint connectTo;  // the host's outside endpoint, or the relay's port on the lobby
    rendezvous::Endpoint host;       // the host's outside endpoint as the lobby sees it
    std::uint16_t localPort = 0;
    rendezvous::GuestRendezvous::Failure failure = rendezvous::GuestRendezvous::Failure::None;
    std::optional<rendezvous::RefuseReason> refused;
    std::int64_t elapsedMs = 0;
    std::string error;  // a socket that could not be opened
};
GuestRoute FindHostByCode(const rendezvous::Endpoint& lobby, const std::string& code);

// FindHostByCode away from the caller's thread, for a window that goes on meanwhile:
// `lobby` is the lobby's "ADDRESS[:PORT]" as given (a name is looked up in that thread
// too). The thread is detached: dropping the search does not wait for the lobby or the
// name server.
class HostSearch {
public:
    HostSearch(const std::string& lobby, const std::string& code);
    // The answer once it is there (given once); nothing meanwhile.
    std::optional<GuestRoute> Take();

private:
    struct Answer {
        std::mutex mutex;
        std::optional<GuestRoute> route;
    };
    std::shared_ptr<Answer> answer_ = std::make_shared<Answer>();
};

// The address of the peer a transport is connected with, as this machine sees it.
rendezvous::Endpoint ConnectedPeer(const Transport& transport);
// An address of a private network, link-local or loopback: a peer on the same network.
bool IsPrivateAddress(std::uint32_t address);

}  // namespace net
