// vozerore2-lobby: the meeting point of net matches that cannot reach each other
// directly. One UDP port for the lobby's messages and one more per relay while it
// lives; every registration, relay and rate bucket lives in memory with a cap; nothing
// is written to disk.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "routes/LobbyService.h"

namespace {

using net::rendezvous::Endpoint;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

struct Options {
    std::uint16_t port = net::rendezvous::kDefaultLobbyPort;
    std::uint32_t address = INADDR_ANY;
    // The ports relays may take; none: any free port the system gives.
    std::uint16_t firstRelayPort = 0;
    std::uint16_t lastRelayPort = 0;
};

const char* const kUsage =
    "usage: vozerore2-lobby [--port PORT] [--address ADDRESS] [--relay-ports FIRST-LAST]\n"
    "The meeting point of Vozerore! 2 net matches: hosts register under their match\n"
    "code, guests and watchers find them, and the lobby relays when nothing else gets\n"
    "through, each relayed peer on a UDP port of its own.\n"
    "  --port PORT        the UDP port to listen on (default 24718)\n"
    "  --address ADDRESS  the IPv4 address to listen on (default: every address)\n"
    "  --relay-ports FIRST-LAST\n"
    "                     the UDP ports relays may take (default: any free port);\n"
    "                     a firewall must let these in besides PORT\n";

std::optional<std::uint16_t> ParsePort(const std::string& text)
{
    const auto endpoint = net::rendezvous::ParseEndpoint("0.0.0.0:" + text, 0);
    if (!endpoint || text.find(':') != std::string::npos)
        return std::nullopt;
    return endpoint->port;
}

// "FIRST-LAST", both ports, FIRST not above LAST.
bool ParsePortRange(const std::string& text, Options& options)
{
    const auto dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    const auto first = ParsePort(text.substr(0, dash));
    const auto last = ParsePort(text.substr(dash + 1));
    if (!first || !last || *first > *last)
        return false;
    options.firstRelayPort = *first;
    options.lastRelayPort = *last;
    return true;
}

// 0 when the value was taken, otherwise the exit status.
int TakeValue(const std::string& option, const std::string& value, Options& options)
{
    if (option == "--port") {
        const auto port = ParsePort(value);
        if (!port) {
            std::fprintf(stderr, "vozerore2-lobby: --port: not a port from 1 to 65535: %s\n", value.c_str());
            return 2;
        }
        options.port = *port;
    } else if (option == "--relay-ports") {
        if (!ParsePortRange(value, options)) {
            std::fprintf(stderr, "vozerore2-lobby: --relay-ports: not two ports FIRST-LAST from 1 to 65535: %s\n",
                         value.c_str());
            return 2;
        }
    } else {
        const auto endpoint = net::rendezvous::ParseEndpoint(value, 1);
        if (!endpoint || value.find(':') != std::string::npos) {
            std::fprintf(stderr, "vozerore2-lobby: --address: not an IPv4 address: %s\n", value.c_str());
            return 2;
        }
        options.address = endpoint->address;
    }
    return 0;
}

// 0 to go on, otherwise the exit status.
int ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (argument == "--version") {
            std::puts("vozerore2-lobby " VOZERORE_VERSION);
            return -1;
        }
        const bool takesValue = argument == "--port" || argument == "--address" || argument == "--relay-ports";
        if (!takesValue || i + 1 >= argc) {
            std::fprintf(stderr, "vozerore2-lobby: %s: %s\n%s", argument.c_str(),
                         takesValue ? "a value is missing" : "unknown option", kUsage);
            return 2;
        }
        if (const int status = TakeValue(argument, argv[++i], options))
            return status;
    }
    return 0;
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in ToSockaddr(const Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

// The lobby's own port has room for a burst of a few thousand small datagrams between
// two reads; a relay's, which carries at most a few KiB a second, for far fewer.
constexpr int kLobbyReceiveBuffer = 1 << 20;
constexpr int kRelayReceiveBuffer = 64 << 10;

int OpenSocket(const Endpoint& at, int receiveBuffer)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in address = ToSockaddr(at);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

std::uint16_t PortOf(int socket)
{
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

// The relays' ports as real sockets: any free port the system gives, or the next free
// one of the range given.
class RelaySockets final : public net::rendezvous::RelayPorts {
public:
    explicit RelaySockets(const Options& options)
        : address_(options.address), first_(options.firstRelayPort), last_(options.lastRelayPort), next_(first_)
    {
    }
    ~RelaySockets() override
    {
        for (const auto& [port, socket] : sockets_)
            close(socket);
    }

    std::optional<std::uint16_t> Open() override
    {
        if (first_ == 0)
            return Keep(OpenSocket({address_, 0}, kRelayReceiveBuffer));
        const unsigned count = unsigned{last_} - first_ + 1;
        for (unsigned tried = 0; tried < count; ++tried) {
            const std::uint16_t port = next_;
            next_ = port == last_ ? first_ : static_cast<std::uint16_t>(port + 1);
            if (sockets_.count(port))
                continue;
            if (const auto opened = Keep(OpenSocket({address_, port}, kRelayReceiveBuffer)))
                return opened;
        }
        return std::nullopt;
    }

    void Close(std::uint16_t port) override
    {
        if (const auto socket = sockets_.find(port); socket != sockets_.end()) {
            close(socket->second);
            sockets_.erase(socket);
        }
    }

    // The socket of a relay's port; -1 when it is closed.
    int SocketOf(std::uint16_t port) const
    {
        const auto socket = sockets_.find(port);
        return socket == sockets_.end() ? -1 : socket->second;
    }
    const std::map<std::uint16_t, int>& sockets() const { return sockets_; }

private:
    std::optional<std::uint16_t> Keep(int socket)
    {
        const std::uint16_t port = socket < 0 ? 0 : PortOf(socket);
        if (port == 0) {
            if (socket >= 0)
                close(socket);
            return std::nullopt;
        }
        sockets_[port] = socket;
        return port;
    }

    std::uint32_t address_;
    std::uint16_t first_, last_, next_;
    std::map<std::uint16_t, int> sockets_;
};

// Reads whatever waits on one port (at most a bounded run, so that expiry and the other
// ports still come round under a flood) and answers it, each answer from the port the
// lobby says.
void ServeWaiting(int lobbySocket, std::uint16_t at, net::rendezvous::LobbyService& service, const RelaySockets& relays)
{
    const int socket = at == net::rendezvous::kLobbyPort ? lobbySocket : relays.SocketOf(at);
    std::uint8_t buffer[2048];
    std::vector<net::rendezvous::Outgoing> out;
    for (int round = 0; round < 1024 && socket >= 0; ++round) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size =
            recvfrom(socket, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 0)
            return;
        if (from.sin_family != AF_INET || static_cast<std::size_t>(size) > sizeof buffer)
            continue;
        out.clear();
        service.Receive(at, {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, buffer, static_cast<std::size_t>(size),
                        NowMs(), out);
        for (const auto& datagram : out) {
            const int via = datagram.via == net::rendezvous::kLobbyPort ? lobbySocket : relays.SocketOf(datagram.via);
            const sockaddr_in to = ToSockaddr(datagram.to);
            if (via >= 0)
                sendto(via, datagram.bytes.data(), datagram.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to);
        }
        // A relay may have gone with what was just read (its host left).
        if (at != net::rendezvous::kLobbyPort && relays.SocketOf(at) != socket)
            return;
    }
}

// Waits up to a second for something to read on the lobby's port or a relay's; the
// ports with something waiting, the lobby's as kLobbyPort.
std::vector<std::uint16_t> WaitForReady(int lobbySocket, const RelaySockets& relays, bool& failed)
{
    std::vector<pollfd> waiting{{lobbySocket, POLLIN, 0}};
    std::vector<std::uint16_t> ports{net::rendezvous::kLobbyPort};
    for (const auto& [port, socket] : relays.sockets()) {
        waiting.push_back({socket, POLLIN, 0});
        ports.push_back(port);
    }
    std::vector<std::uint16_t> ready;
    const int count = poll(waiting.data(), waiting.size(), 1000);
    failed = count < 0 && errno != EINTR;
    for (std::size_t i = 0; count > 0 && i < waiting.size(); ++i)
        if (waiting[i].revents != 0)
            ready.push_back(ports[i]);
    return ready;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseArguments(argc, argv, options))
        return status < 0 ? 0 : status;

    const int socket = OpenSocket({options.address, options.port}, kLobbyReceiveBuffer);
    if (socket < 0) {
        std::fprintf(stderr, "vozerore2-lobby: cannot listen on UDP port %u: %s\n", options.port, std::strerror(errno));
        return 1;
    }
    struct sigaction stop {};
    stop.sa_handler = RequestStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The relays' sockets outlive the service, which closes what it still holds as it goes.
    RelaySockets relays(options);
    net::rendezvous::LobbyService service({}, &relays);
    std::fprintf(stderr, "vozerore2-lobby: listening on %s\n",
                 net::rendezvous::ToString({options.address, options.port}).c_str());
    std::int64_t lastExpiry = NowMs();
    while (!stopRequested) {
        bool failed = false;
        // Ports are named, not sockets: a relay closed while another port is served is
        // not read from afterwards.
        for (const std::uint16_t port : WaitForReady(socket, relays, failed))
            ServeWaiting(socket, port, service, relays);
        if (failed)
            break;
        if (const std::int64_t now = NowMs(); now - lastExpiry >= 1000) {
            service.Expire(now);
            lastExpiry = now;
        }
    }
    close(socket);
    return 0;
}
