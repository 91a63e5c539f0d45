/*
 * Maps a UDP port on the home router so that the same port can be reached from outside, trying
 * NAT-PMP and then UPnP-IGD, each bounded by the given time. Open tries each enabled method in
 * turn and returns the first object made; each method collects its own error text, so a total
 * failure reports both. A NAT-PMP mapping keeps the public address the gateway reports and the
 * port it granted. A UPnP mapping keeps the device's control URL and service type, which the
 * destructor needs to delete the mapping again.
 */
#include "routes/PortMapping.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>
#include <sys/select.h>

#include <chrono>
#include <cstring>

namespace net {

namespace {

constexpr const char* kDescription = "Vozerore! 2";

// Uses the steady clock, so a change of wall time neither stretches nor cuts a wait.
std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for the answer to the request just sent, retrying as libnatpmp says, until the
// deadline.
int AwaitNatPmp(natpmp_t& natpmp, natpmpresp_t& response, std::int64_t deadline)
{
    // Starting as TRYAGAIN makes the loop run whenever the deadline is still ahead; if it has
    // already passed, TRYAGAIN itself is returned.
    int result = NATPMP_TRYAGAIN;
    while (result == NATPMP_TRYAGAIN && NowMs() < deadline) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(natpmp.s, &readable);
        timeval timeout{};
        getnatpmprequesttimeout(&natpmp, &timeout);
        const std::int64_t left = deadline - NowMs();
        // Clips libnatpmp's own retry timeout to what is left of the deadline. For example, 250 ms
        // asked with 100 ms left becomes {0 s, 100000 µs}.
        if (timeout.tv_sec * 1000 + timeout.tv_usec / 1000 > left)
            timeout = {static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        // The result of select is not checked: readnatpmpresponseorretry decides whether an answer
        // came, a resend is due, or waiting goes on.
        select(natpmp.s + 1, &readable, nullptr, nullptr, &timeout);
        result = readnatpmpresponseorretry(&natpmp, &response);
    }
    return result;
}

// Closes a libnatpmp handle when it goes.
struct NatPmpHandle {
    // Set only after initnatpmp succeeds, so a handle whose init failed is never closed.
    natpmp_t natpmp{};
    bool open = false;
    ~NatPmpHandle()
    {
        if (open)
            closenatpmp(&natpmp);
    }
};

bool NatPmpRequest(NatPmpHandle& handle, std::uint16_t port, std::uint32_t lifetime, natpmpresp_t& response,
                   std::int64_t deadline)
{
    // Asks for the same internal and external port; the router may grant another public port,
    // which the caller reads from the response.
    return sendnewportmappingrequest(&handle.natpmp, NATPMP_PROTOCOL_UDP, port, port, lifetime) >= 0 &&
           AwaitNatPmp(handle.natpmp, response, deadline) >= 0;
}

}  // namespace

std::unique_ptr<PortMapping> PortMapping::Open(std::uint16_t port, const PortMappingOptions& options,
                                               std::string& error)
{
    // Each method writes to its own string, so a later method's failure cannot erase an earlier
    // one's reason.
    std::string natPmpError;
    if (options.natPmp)
        if (auto mapping = ByNatPmp(port, options, natPmpError))
            return mapping;
    std::string upnpError;
    if (options.upnp)
        if (auto mapping = ByUpnp(port, options, upnpError))
            return mapping;
    // The result reads, for example, "no router mapped the port; NAT-PMP: no answer; UPnP: no
    // device". A disabled method adds nothing.
    error = "no router mapped the port";
    if (!natPmpError.empty())
        error += "; NAT-PMP: " + natPmpError;
    if (!upnpError.empty())
        error += "; UPnP: " + upnpError;
    return nullptr;
}

std::unique_ptr<PortMapping> PortMapping::ByNatPmp(std::uint16_t port, const PortMappingOptions& options,
                                                   std::string& error)
{
    // One deadline covers both the public-address request and the mapping request.
    const std::int64_t deadline = NowMs() + options.timeoutMs;
    NatPmpHandle handle;
    if (initnatpmp(&handle.natpmp, 0, 0) < 0) {
        error = "no gateway";
        return nullptr;
    }
    handle.open = true;
    natpmpresp_t response{};
    // The public address is asked for first, because the mapping answer carries only ports.
    if (sendpublicaddressrequest(&handle.natpmp) < 0 || AwaitNatPmp(handle.natpmp, response, deadline) < 0) {
        error = "no answer";
        return nullptr;
    }
    // Read into host order, as Endpoint holds it, before the next request reuses `response`.
    const std::uint32_t address = ntohl(response.pnu.publicaddress.addr.s_addr);
    if (!NatPmpRequest(handle, port, options.leaseSeconds, response, deadline) ||
        response.pnu.newportmapping.mappedpublicport == 0) {
        error = "mapping refused";
        return nullptr;
    }
    std::unique_ptr<PortMapping> mapping(new PortMapping);
    mapping->public_ = {address, response.pnu.newportmapping.mappedpublicport};
    mapping->privatePort_ = port;
    return mapping;
}

std::unique_ptr<PortMapping> PortMapping::ByUpnp(std::uint16_t port, const PortMappingOptions& options,
                                                 std::string& error)
{
    int discoverError = 0;
    // Discovers over IPv4 only (0), with a multicast TTL of 2, waiting up to timeoutMs.
    UPNPDev* devices = upnpDiscover(options.timeoutMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &discoverError);
    if (!devices) {
        error = "no device";
        return nullptr;
    }
    UPNPUrls urls{};
    IGDdatas data{};
    char lanAddress[64] = {};
    // The device list is freed at once because only `urls` and `data` are used afterwards. Any
    // nonzero result other than 1 has still filled `urls`, which must then be freed.
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lanAddress, sizeof lanAddress);
    freeUPNPDevlist(devices);
    if (found != 1) {
        if (found)
            FreeUPNPUrls(&urls);
        error = "no connected gateway";
        return nullptr;
    }
    std::unique_ptr<PortMapping> mapping(new PortMapping);
    // Copied into strings before FreeUPNPUrls releases them; the destructor needs them to delete
    // the mapping.
    mapping->controlUrl_ = urls.controlURL;
    mapping->serviceType_ = data.first.servicetype;
    FreeUPNPUrls(&urls);

    char external[40] = {};
    in_addr parsed{};
    // inet_pton rejects any external address text that is not dotted IPv4.
    if (UPNP_GetExternalIPAddress(mapping->controlUrl_.c_str(), mapping->serviceType_.c_str(), external) != 0 ||
        inet_pton(AF_INET, external, &parsed) != 1) {
        error = "no outside address";
        return nullptr;
    }
    const std::string portText = std::to_string(port);
    const std::string lease = std::to_string(options.leaseSeconds);
    // `lanAddress`, filled by UPNP_GetValidIGD, is this machine's LAN address and becomes the
    // mapping's internal client.
    const int added = UPNP_AddPortMapping(mapping->controlUrl_.c_str(), mapping->serviceType_.c_str(), portText.c_str(),
                                          portText.c_str(), lanAddress, kDescription, "UDP", nullptr, lease.c_str());
    if (added != 0) {
        error = "mapping refused (" + std::to_string(added) + ")";
        return nullptr;
    }
    // UPnP maps the asked port unchanged, so the public port is `port`.
    mapping->public_ = {ntohl(parsed.s_addr), port};
    mapping->privatePort_ = port;
    mapping->upnp_ = true;
    return mapping;
}

PortMapping::~PortMapping()
{
    // UPnP deletes by the public port; the NAT-PMP path below opens a fresh handle, since none is
    // kept, and waits at most 500 ms, ignoring any failure.
    if (upnp_) {
        const std::string portText = std::to_string(public_.port);
        UPNP_DeletePortMapping(controlUrl_.c_str(), serviceType_.c_str(), portText.c_str(), "UDP", nullptr);
        return;
    }
    // A lifetime of 0 removes the mapping.
    NatPmpHandle handle;
    if (initnatpmp(&handle.natpmp, 0, 0) < 0)
        return;
    handle.open = true;
    natpmpresp_t response{};
    NatPmpRequest(handle, privatePort_, 0, response, NowMs() + 500);
}

}  // namespace net
