#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "routes/Rendezvous.h"

// The host's UDP port opened on the home router while hosting, so that a guest outside
// reaches it directly: NAT-PMP (libnatpmp) first, then UPnP-IGD (libminiupnpc). The
// mapping is removed when the object goes (hosting ended); a router that does not
// answer leaves hosting as it was, with the reason in `error`.
//
// Blocking for up to the given time per method: call it away from the window's thread.
namespace net {

struct PortMappingOptions {
    bool natPmp = true;
    bool upnp = true;
    int timeoutMs = 1500;             // per method
    std::uint32_t leaseSeconds = 3600;  // renewed by nobody: a crashed game's mapping ends
};

class PortMapping {
public:
    static std::unique_ptr<PortMapping> Open(std::uint16_t port, const PortMappingOptions& options, std::string& error);
    ~PortMapping();
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;

    // The address and port the router shows outside.
    rendezvous::Endpoint publicEndpoint() const { return public_; }
    // "NAT-PMP" or "UPnP".
    const char* method() const { return upnp_ ? "UPnP" : "NAT-PMP"; }

private:
    PortMapping() = default;
    static std::unique_ptr<PortMapping> ByNatPmp(std::uint16_t port, const PortMappingOptions& options, std::string& error);
    static std::unique_ptr<PortMapping> ByUpnp(std::uint16_t port, const PortMappingOptions& options, std::string& error);

    rendezvous::Endpoint public_;
    std::uint16_t privatePort_ = 0;
    bool upnp_ = false;
    std::string controlUrl_;
    std::string serviceType_;
};

}  // namespace net
