// vozerore2-lobby: the meeting point of net matches that cannot reach each other
// directly. One UDP port; every registration, relay and rate bucket lives in memory
// with a cap; nothing is written to disk.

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
};

const char* const kUsage =
    "usage: vozerore2-lobby [--port PORT] [--address ADDRESS]\n"
    "The meeting point of Vozerore! 2 net matches: hosts register under their match\n"
    "code, guests find them, and the lobby relays when nothing else gets through.\n"
    "  --port PORT        the UDP port to listen on (default 24718)\n"
    "  --address ADDRESS  the IPv4 address to listen on (default: every address)\n";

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
        const bool takesValue = argument == "--port" || argument == "--address";
        if (!takesValue || i + 1 >= argc) {
            std::fprintf(stderr, "vozerore2-lobby: %s: %s\n%s", argument.c_str(),
                         takesValue ? "a value is missing" : "unknown option", kUsage);
            return 2;
        }
        const std::string value = argv[++i];
        if (argument == "--port") {
            const auto endpoint = net::rendezvous::ParseEndpoint("0.0.0.0:" + value, 0);
            if (!endpoint || value.find(':') != std::string::npos) {
                std::fprintf(stderr, "vozerore2-lobby: --port: not a port from 1 to 65535: %s\n", value.c_str());
                return 2;
            }
            options.port = endpoint->port;
        } else {
            const auto endpoint = net::rendezvous::ParseEndpoint(value, 1);
            if (!endpoint || value.find(':') != std::string::npos) {
                std::fprintf(stderr, "vozerore2-lobby: --address: not an IPv4 address: %s\n", value.c_str());
                return 2;
            }
            options.address = endpoint->address;
        }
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

int OpenSocket(const Options& options)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    // Room for a burst of a few thousand small datagrams between two reads.
    const int receiveBuffer = 1 << 20;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in address = ToSockaddr({options.address, options.port});
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

// Reads whatever waits (at most a bounded run, so that expiry still happens under a
// flood) and answers it.
void ServeWaiting(int socket, net::rendezvous::LobbyService& service)
{
    std::uint8_t buffer[2048];
    std::vector<net::rendezvous::Outgoing> out;
    for (int round = 0; round < 4096; ++round) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size =
            recvfrom(socket, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 0)
            return;
        if (from.sin_family != AF_INET || static_cast<std::size_t>(size) > sizeof buffer)
            continue;
        out.clear();
        service.Receive({ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, buffer, static_cast<std::size_t>(size),
                        NowMs(), out);
        for (const auto& datagram : out) {
            const sockaddr_in to = ToSockaddr(datagram.to);
            sendto(socket, datagram.bytes.data(), datagram.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseArguments(argc, argv, options))
        return status < 0 ? 0 : status;

    const int socket = OpenSocket(options);
    if (socket < 0) {
        std::fprintf(stderr, "vozerore2-lobby: cannot listen on UDP port %u: %s\n", options.port, std::strerror(errno));
        return 1;
    }
    struct sigaction stop {};
    stop.sa_handler = RequestStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    net::rendezvous::LobbyService service;
    std::fprintf(stderr, "vozerore2-lobby: listening on %s\n",
                 net::rendezvous::ToString({options.address, options.port}).c_str());
    std::int64_t lastExpiry = NowMs();
    while (!stopRequested) {
        pollfd waiting{socket, POLLIN, 0};
        const int ready = poll(&waiting, 1, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            ServeWaiting(socket, service);
        if (const std::int64_t now = NowMs(); now - lastExpiry >= 1000) {
            service.Expire(now);
            lastExpiry = now;
        }
    }
    close(socket);
    return 0;
}
