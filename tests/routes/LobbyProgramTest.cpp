// vozerore2-lobby itself, on loopback: its command line, and a host and a guest meeting
// through its one port.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "routes/Rendezvous.h"
#include "routes/UdpSocket.h"

using namespace net::rendezvous;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

int RunLobby(const std::string& arguments)
{
    const int status = std::system((std::string(VOZERORE_LOBBY_BINARY) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A free UDP port of the loopback, found by binding one and letting it go.
std::uint16_t FreePort()
{
    std::string error;
    net::UdpSocket probe(kLoopback, 0, false, error);
    return probe.port();
}

std::optional<Message> Await(net::UdpSocket& socket, Endpoint& from)
{
    for (int i = 0; i < 100; ++i) {
        if (auto bytes = socket.Receive(from))
            return Decode(bytes->data(), bytes->size());
        socket.Wait(20);
    }
    return std::nullopt;
}

}  // namespace

TEST(LobbyProgram, WrongOptionsAreNamedAndRefused)
{
    const struct {
        const char* arguments;
        int status;
    } cases[] = {
        {"--help", 0},          {"--version", 0},          {"--port", 2},        {"--port 0", 2},
        {"--port 65536", 2},    {"--port 1x", 2},          {"--address", 2},     {"--address lobby.example", 2},
        {"--address 1.2.3.4:5", 2}, {"--bogus", 2},
    };
    for (const auto& test : cases)
        EXPECT_EQ(RunLobby(test.arguments), test.status) << test.arguments;
}

// A host registers, a guest looks the code's tag up, and both are told the other's
// endpoint; SIGTERM ends the lobby with status 0.
TEST(LobbyProgram, HostAndGuestMeetThroughItsPort)
{
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    const pid_t lobby = fork();
    if (lobby == 0) {
        const std::string portText = std::to_string(port);
        execl(VOZERORE_LOBBY_BINARY, VOZERORE_LOBBY_BINARY, "--address", "127.0.0.1", "--port", portText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(lobby, 0);
    const Endpoint at{kLoopback, port};
    std::string error;
    net::UdpSocket host(kLoopback, 0, false, error), guest(kLoopback, 0, false, error);
    Message registerMessage;
    registerMessage.kind = Kind::Register;
    registerMessage.tag = TagOfCode("K7Q2M9PX");
    Endpoint from;
    std::optional<Message> registered;
    // The lobby may take a moment to start listening.
    for (int attempt = 0; attempt < 50 && !registered; ++attempt) {
        host.Send(at, Encode(registerMessage));
        host.Wait(100);
        if (auto bytes = host.Receive(from))
            registered = Decode(bytes->data(), bytes->size());
    }
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->kind, Kind::Registered);
    EXPECT_EQ(registered->seen, (Endpoint{kLoopback, host.port()}));

    Message lookup = registerMessage;
    lookup.kind = Kind::Lookup;
    guest.Send(at, Encode(lookup));
    const auto toGuest = Await(guest, from);
    const auto toHost = Await(host, from);
    ASSERT_TRUE(toGuest && toHost);
    EXPECT_EQ(toGuest->kind, Kind::Introduce);
    EXPECT_EQ(toGuest->peer, (Endpoint{kLoopback, host.port()}));
    EXPECT_EQ(toHost->kind, Kind::Introduce);
    EXPECT_EQ(toHost->peer, (Endpoint{kLoopback, guest.port()}));

    kill(lobby, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(lobby, &status, 0), lobby);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
