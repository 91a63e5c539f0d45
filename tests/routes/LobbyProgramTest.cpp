// vozerore2-lobby itself, on loopback: its command line, a host and a guest meeting
// through its port, and a host with two peers relayed at once, each through a port of
// its own.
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

std::optional<std::vector<std::uint8_t>> AwaitBytes(net::UdpSocket& socket, Endpoint& from, int waitMs = 2000)
{
    for (int i = 0; i < waitMs / 20; ++i) {
        if (auto bytes = socket.Receive(from))
            return bytes;
        socket.Wait(20);
    }
    return std::nullopt;
}

std::optional<Message> Await(net::UdpSocket& socket, Endpoint& from)
{
    if (const auto bytes = AwaitBytes(socket, from))
        return Decode(bytes->data(), bytes->size());
    return std::nullopt;
}

// The lobby running on 127.0.0.1 while the object lives.
class LobbyProcess {
public:
    explicit LobbyProcess(std::vector<std::string> extra = {}) : port_(FreePort())
    {
        std::vector<std::string> arguments = {VOZERORE_LOBBY_BINARY, "--address", "127.0.0.1", "--port",
                                              std::to_string(port_)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(VOZERORE_LOBBY_BINARY, argv.data());
            _exit(127);
        }
    }
    ~LobbyProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    LobbyProcess(const LobbyProcess&) = delete;
    LobbyProcess& operator=(const LobbyProcess&) = delete;

    bool running() const { return pid_ > 0 && port_ != 0; }
    Endpoint at() const { return {kLoopback, port_}; }

private:
    std::uint16_t port_;
    pid_t pid_ = -1;
};

Message TagMessage(Kind kind, const Tag& tag)
{
    Message message;
    message.kind = kind;
    message.tag = tag;
    return message;
}

// Registers `host` under `tag`, again until the lobby (which may take a moment to
// start) answers.
bool Register(net::UdpSocket& host, const Endpoint& lobby, const Tag& tag)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        host.Send(lobby, Encode(TagMessage(Kind::Register, tag)));
        host.Wait(100);
        Endpoint from;
        if (auto bytes = host.Receive(from))
            if (const auto answer = Decode(bytes->data(), bytes->size()))
                return answer->kind == Kind::Registered;
    }
    return false;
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
        {"--relay-ports", 2},   {"--relay-ports 40000", 2}, {"--relay-ports 40010-40000", 2},
        {"--relay-ports 0-10", 2}, {"--relay-ports 40000-65536", 2}, {"--relay-ports 40000-", 2},
        {"--relay-ports 40000-40010 --help", 0},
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

namespace {

struct Told {
    Message ready;      // the RelayReady
    Endpoint relay;     // the relay's port on the lobby
};

// What `socket` is told of a relay, by the relay's port.
std::vector<Told> AwaitReady(net::UdpSocket& socket, std::size_t count)
{
    std::vector<Told> told;
    Endpoint from;
    while (told.size() < count) {
        const auto message = Await(socket, from);
        if (!message || message->kind != Kind::RelayReady)
            break;
        told.push_back({*message, {kLoopback, message->relayPort}});
    }
    return told;
}

void Bind(net::UdpSocket& socket, const Told& told)
{
    Message bind;
    bind.kind = Kind::RelayBind;
    bind.token = told.ready.token;
    socket.Send(told.relay, Encode(bind));
}

bool AwaitBound(net::UdpSocket& socket, const Endpoint& relay)
{
    Endpoint from;
    const auto message = Await(socket, from);
    return message && message->kind == Kind::RelayBound && from == relay;
}

std::string AwaitText(net::UdpSocket& socket, Endpoint& from, int waitMs = 2000)
{
    const auto bytes = AwaitBytes(socket, from, waitMs);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<nothing>";
}

std::vector<std::uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

}  // namespace

// A host with its guest and a watcher relayed at once: each relay on a port of its own,
// each side bound there from its own socket, each datagram to the right peer; a
// stranger's datagrams to a relay's port go nowhere.
TEST(LobbyProgram, TwoPeersAreRelayedToOneHostAtOnce)
{
    LobbyProcess lobby;
    ASSERT_TRUE(lobby.running());
    std::string error;
    net::UdpSocket host(kLoopback, 0, false, error), guest(kLoopback, 0, false, error),
        watcher(kLoopback, 0, false, error), stranger(kLoopback, 0, false, error);
    const Tag tag = TagOfCode("K7Q2M9PX");
    ASSERT_TRUE(Register(host, lobby.at(), tag));

    guest.Send(lobby.at(), Encode(TagMessage(Kind::RelayRequest, tag)));
    const auto toGuest = AwaitReady(guest, 1);
    watcher.Send(lobby.at(), Encode(TagMessage(Kind::RelayRequest, tag)));
    const auto toWatcher = AwaitReady(watcher, 1);
    auto toHost = AwaitReady(host, 2);
    ASSERT_EQ(toGuest.size(), 1u);
    ASSERT_EQ(toWatcher.size(), 1u);
    ASSERT_EQ(toHost.size(), 2u);
    const Endpoint guestRelay = toGuest[0].relay, watcherRelay = toWatcher[0].relay;
    EXPECT_NE(guestRelay.port, watcherRelay.port);
    EXPECT_NE(guestRelay.port, lobby.at().port);
    EXPECT_NE(watcherRelay.port, lobby.at().port);
    if (toHost[0].relay != guestRelay)
        std::swap(toHost[0], toHost[1]);
    ASSERT_EQ(toHost[0].relay, guestRelay);
    ASSERT_EQ(toHost[1].relay, watcherRelay);
    EXPECT_EQ(toHost[0].ready.peer, (Endpoint{kLoopback, guest.port()}));
    EXPECT_EQ(toHost[1].ready.peer, (Endpoint{kLoopback, watcher.port()}));

    // The host binds first; each peer's bind completes its relay and both are told.
    Bind(host, toHost[0]);
    Bind(host, toHost[1]);
    Bind(guest, toGuest[0]);
    EXPECT_TRUE(AwaitBound(guest, guestRelay));
    EXPECT_TRUE(AwaitBound(host, guestRelay));
    Bind(watcher, toWatcher[0]);
    EXPECT_TRUE(AwaitBound(watcher, watcherRelay));
    EXPECT_TRUE(AwaitBound(host, watcherRelay));

    Endpoint from;
    guest.Send(guestRelay, Text("from the guest"));
    EXPECT_EQ(AwaitText(host, from), "from the guest");
    EXPECT_EQ(from, guestRelay);
    watcher.Send(watcherRelay, Text("from the watcher"));
    EXPECT_EQ(AwaitText(host, from), "from the watcher");
    EXPECT_EQ(from, watcherRelay);
    host.Send(watcherRelay, Text("to the watcher"));
    EXPECT_EQ(AwaitText(watcher, from), "to the watcher");
    EXPECT_EQ(from, watcherRelay);
    host.Send(guestRelay, Text("to the guest"));
    EXPECT_EQ(AwaitText(guest, from), "to the guest");
    EXPECT_EQ(from, guestRelay);

    stranger.Send(guestRelay, Text("from a stranger"));
    stranger.Send(watcherRelay, Text("from a stranger"));
    guest.Send(watcherRelay, Text("the guest on the wrong port"));
    for (net::UdpSocket* socket : {&host, &guest, &watcher})
        EXPECT_EQ(AwaitText(*socket, from, 300), "<nothing>");
}

// Relays confined to a range of ports (a lobby behind a firewall): when every port of it
// is taken the next relay is refused as full.
TEST(LobbyProgram, RelayPortsComeFromTheRangeGiven)
{
    const std::uint16_t only = FreePort();
    ASSERT_NE(only, 0);
    const std::string range = std::to_string(only) + "-" + std::to_string(only);
    LobbyProcess lobby({"--relay-ports", range});
    ASSERT_TRUE(lobby.running());
    std::string error;
    net::UdpSocket host(kLoopback, 0, false, error), guest(kLoopback, 0, false, error),
        watcher(kLoopback, 0, false, error);
    const Tag tag = TagOfCode("K7Q2M9PX");
    ASSERT_TRUE(Register(host, lobby.at(), tag));

    guest.Send(lobby.at(), Encode(TagMessage(Kind::RelayRequest, tag)));
    const auto toGuest = AwaitReady(guest, 1);
    ASSERT_EQ(toGuest.size(), 1u);
    EXPECT_EQ(toGuest[0].relay.port, only);

    watcher.Send(lobby.at(), Encode(TagMessage(Kind::RelayRequest, tag)));
    Endpoint from;
    const auto refused = Await(watcher, from);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, Kind::Refused);
    EXPECT_EQ(refused->reason, RefuseReason::Full);
}
