#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "routes/Rendezvous.h"
#include "routes/UdpSocket.h"

// Games hosted on the local network, found without typing an address: the joining
// side broadcasts a query on a fixed port, and every hosting game answers with its
// name, its game port and whether it waits for a guest — never the code.
//
// The query is padded to be larger than any answer, so that nobody can use a host to
// send more than it was sent; a host answers at most a few queries a second.
namespace net::lan {

constexpr std::uint16_t kDiscoveryPort = 24719;
constexpr std::size_t kQueryBytes = 64;
constexpr std::size_t kMaxNameBytes = 40;
constexpr std::size_t kMaxGames = 32;

struct Query {
    std::uint64_t nonce = 0;
};

struct Answer {
    std::uint64_t nonce = 0;
    std::uint16_t gamePort = 0;
    bool waiting = false;
    std::string name;  // UTF-8, no control characters, at most kMaxNameBytes
};

std::vector<std::uint8_t> EncodeQuery(const Query& query);
std::vector<std::uint8_t> EncodeAnswer(const Answer& answer);
std::optional<Query> DecodeQuery(const std::uint8_t* bytes, std::size_t size);
std::optional<Answer> DecodeAnswer(const std::uint8_t* bytes, std::size_t size);
// The longest start of `name` that fits an answer, cut between characters.
std::string FitName(const std::string& name);

// A hosting game's answering side, on the discovery port of every interface.
class Announcer {
public:
    Announcer(std::string name, std::uint16_t gamePort, std::string& error,
              std::uint16_t discoveryPort = kDiscoveryPort);
    bool valid() const { return socket_.valid(); }
    void SetWaiting(bool waiting) { waiting_ = waiting; }
    // Answers what arrived, without waiting.
    void Service(std::int64_t nowMs);
    std::uint64_t answered() const { return answered_; }

private:
    UdpSocket socket_;
    std::string name_;
    std::uint16_t gamePort_;
    bool waiting_ = true;
    double tokens_ = 10;
    std::int64_t lastMs_ = 0;
    std::uint64_t answered_ = 0;
};

struct LanGame {
    rendezvous::Endpoint endpoint;  // the answering machine's address and its game port
    std::string name;
    bool waiting = false;
};

// The joining side: sends the query to every interface's broadcast address (and this
// machine), then collects the answers to it.
class Browser {
public:
    explicit Browser(std::string& error, std::uint16_t discoveryPort = kDiscoveryPort);
    bool valid() const { return socket_.valid(); }
    // Sends (again) the query; answers to an earlier one still count.
    void Query();
    // Reads the answers that arrived, without waiting.
    void Service();
    bool Wait(int milliseconds) { return socket_.Wait(milliseconds); }
    const std::vector<LanGame>& games() const { return games_; }

private:
    UdpSocket socket_;
    std::uint16_t discoveryPort_;
    std::uint64_t nonce_;
    std::vector<LanGame> games_;
};

}  // namespace net::lan
