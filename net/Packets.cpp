/*
 * Turns each packet into bytes and back. Encode writes the kind byte (the variant's index plus
 * one, which lines up with PacketKind's order), a version byte, then the message's fields through
 * a Writer. Decode reads those two bytes with a Reader, picks the message type from the kind and
 * fills it, accepting it only when every field is in range and no byte is left over. A Reader that
 * fails stays failed, so each Read can chain its field reads with && and stop at the first short
 * or bad one. Hello is the one kind read at any version byte, with the layout that byte selects.
 */
#include "net/Packets.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "formats/Utf8.h"

namespace net {

namespace {

// Appends fields to a growing buffer, integers little-endian; no write can fail, and cutting to
// the packet's limits is left to each Write.
class Writer {
public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void U64(std::uint64_t value) { Little(value, 8); }
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void Bytes(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    // A name: one length byte, then the bytes (cut to the longest allowed).
    void Name(const std::string& name)
    {
        // A 40-byte name goes out as the length byte 32 followed by its first 32 bytes.
        const std::size_t length = name.size() < kMaxNameBytes ? name.size() : kMaxNameBytes;
        U8(static_cast<std::uint8_t>(length));
        bytes_.insert(bytes_.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Moves the buffer out; Encode calls it once, after the last field.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    // Lowest byte first: 0x1234 with a count of 2 pushes 0x34, then 0x12.
    void Little(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
};

// Reads fields in order; any read past the end fails, and so does every read after it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Each fixed-width read goes through Little, so it shares the bounds check and the failed
    // state.
    bool U8(std::uint8_t& value)
    {
        std::uint64_t wide = 0;
        if (!Little(wide, 1))
            return false;
        value = static_cast<std::uint8_t>(wide);
        return true;
    }
    bool U16(std::uint16_t& value)
    {
        std::uint64_t wide = 0;
        if (!Little(wide, 2))
            return false;
        value = static_cast<std::uint16_t>(wide);
        return true;
    }
    bool U32(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        if (!Little(wide, 4))
            return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool U64(std::uint64_t& value) { return Little(value, 8); }
    // The bit pattern is read back as it was written, so 0xFFFF gives -1.
    bool I16(std::int16_t& value)
    {
        std::uint16_t raw = 0;
        if (!U16(raw))
            return false;
        value = static_cast<std::int16_t>(raw);
        return true;
    }
    bool I32(std::int32_t& value)
    {
        std::uint32_t raw = 0;
        if (!U32(raw))
            return false;
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    // Fills `out` completely or fails; fixed arrays such as the proof and nonces are read at their
    // full size. After a failure nothing remains, so any non-empty read fails too.
    bool Bytes(std::span<std::uint8_t> out)
    {
        if (Remaining() < out.size())
            return Fail();
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = bytes_[position_ + i];
        position_ += out.size();
        return true;
    }
    // A name of at most kMaxNameBytes of valid UTF-8 without control characters.
    bool Name(std::string& name)
    {
        // The length is checked against the limit and against what remains before anything is
        // copied.
        std::uint8_t length = 0;
        if (!U8(length) || length > kMaxNameBytes || Remaining() < length)
            return Fail();
        name.assign(reinterpret_cast<const char*>(bytes_.data() + position_), length);
        position_ += length;
        // Every byte must belong to a complete UTF-8 sequence (a length of 0 means it does not),
        // and no code point may be below 0x20 or DEL. On failure `name` still holds the raw bytes,
        // but the packet as a whole is dropped.
        std::string_view rest = name;
        while (!rest.empty()) {
            char32_t code = 0;
            const std::size_t size = Utf8SequenceLength(rest, &code);
            if (size == 0 || code < 0x20 || code == 0x7F)
                return Fail();
            rest.remove_prefix(size);
        }
        return true;
    }
    // True only when nothing failed and every byte was used, so trailing bytes make a packet
    // invalid.
    bool AtEnd() const { return ok_ && position_ == bytes_.size(); }

private:
    std::size_t Remaining() const { return bytes_.size() - position_; }
    // Moving to the end leaves Remaining() at zero for every later read.
    bool Fail()
    {
        ok_ = false;
        position_ = bytes_.size();
        return false;
    }
    // Bytes 0x34 0x12 with a count of 2 give 0x1234.
    bool Little(std::uint64_t& value, std::size_t count)
    {
        if (!ok_ || Remaining() < count)
            return Fail();
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
        position_ += count;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Both bounds are inclusive.
bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// The protocol byte is not written here: Encode puts it in the header. A first-version hello ends
// after the name.
void Write(Writer& out, const Hello& hello)
{
    out.U16(hello.game.major);
    out.U16(hello.game.minor);
    out.Bytes(hello.codeProof);
    out.Name(hello.name);
    if (hello.protocol != kFirstProtocolVersion)
        out.Bytes(hello.nonce);
}
// Reads the layout of `hello.protocol`, which must already hold the header's version byte (Decode
// sets it).
bool Read(Reader& in, Hello& hello)
{
    if (!(in.U16(hello.game.major) && in.U16(hello.game.minor) && in.Bytes(hello.codeProof) && in.Name(hello.name)))
        return false;
    return hello.protocol == kFirstProtocolVersion || in.Bytes(hello.nonce);
}

void Write(Writer& out, const Challenge& challenge)
{
    out.Bytes(challenge.salt);
    out.Bytes(challenge.nonce);
    out.U8(challenge.stretchPasses);
    out.U32(challenge.stretchKiB);
}
// The stretch settings must fall within the fixed bounds; a challenge outside them decodes to
// nothing.
bool Read(Reader& in, Challenge& challenge)
{
    return in.Bytes(challenge.salt) && in.Bytes(challenge.nonce) && in.U8(challenge.stretchPasses) &&
           in.U32(challenge.stretchKiB) && challenge.stretchPasses >= kMinStretchPasses &&
           challenge.stretchPasses <= kMaxStretchPasses && challenge.stretchKiB >= kMinStretchKiB &&
           challenge.stretchKiB <= kMaxStretchKiB;
}

void Write(Writer& out, const Welcome& welcome) { out.Name(welcome.name); }
bool Read(Reader& in, Welcome& welcome) { return in.Name(welcome.name); }

void Write(Writer& out, const Refuse& refuse) { out.U8(static_cast<std::uint8_t>(refuse.reason)); }
// Reasons above TooManyTries (3) are refused rather than cast into the enum.
bool Read(Reader& in, Refuse& refuse)
{
    std::uint8_t reason = 0;
    if (!in.U8(reason) || reason > static_cast<std::uint8_t>(RefuseReason::TooManyTries))
        return false;
    refuse.reason = static_cast<RefuseReason>(reason);
    return true;
}

// The order of these fields is the wire order, and it must match Read exactly; isSousai takes one
// byte, 0 or 1.
void Write(Writer& out, const MatchSettings& settings)
{
    out.I16(settings.eraseMode);
    out.I32(settings.attack1P);
    out.I32(settings.attack2P);
    out.I32(settings.itemInterval1P);
    out.I32(settings.itemInterval2P);
    out.U8(settings.isSousai ? 1 : 0);
    out.I32(settings.fallSpeed1P);
    out.I32(settings.fallSpeed2P);
    out.U16(settings.tickMs);
    out.U32(settings.randomState);
}
bool Read(Reader& in, MatchSettings& settings)
{
    std::uint8_t sousai = 0;
    if (!(in.I16(settings.eraseMode) && in.I32(settings.attack1P) && in.I32(settings.attack2P) &&
          in.I32(settings.itemInterval1P) && in.I32(settings.itemInterval2P) && in.U8(sousai) &&
          in.I32(settings.fallSpeed1P) && in.I32(settings.fallSpeed2P) && in.U16(settings.tickMs) &&
          in.U32(settings.randomState)))
        return false;
    // A sousai byte of 2 leaves isSousai false, but the range check below still rejects the
    // packet.
    settings.isSousai = sousai == 1;
    return InRange(settings.eraseMode, 0, 1) && InRange(settings.attack1P, 0, kMaxAttack) &&
           InRange(settings.attack2P, 0, kMaxAttack) && InRange(settings.itemInterval1P, 0, kMaxItemInterval) &&
           InRange(settings.itemInterval2P, 0, kMaxItemInterval) && sousai <= 1 &&
           InRange(settings.fallSpeed1P, kMinFallSpeed, kMaxFallSpeed) &&
           InRange(settings.fallSpeed2P, kMinFallSpeed, kMaxFallSpeed) &&
           settings.tickMs >= kMinTickMs && settings.tickMs <= kMaxTickMs;
}

// A Start carries a zero tick field, and Read accepts no other value.
void Write(Writer& out, const Start&) { out.U32(0); }
bool Read(Reader& in, Start&)
{
    std::uint32_t tick = 1;
    return in.U32(tick) && tick == 0;
}

// An advantage of -3 goes out as the byte 0xFD and is read back as -3.
void Write(Writer& out, const Input& input)
{
    // A sender never has more unconfirmed ticks than one packet carries; cut to be safe.
    const std::size_t count = input.keySlots.size() < kMaxInputSlotsPerPacket ? input.keySlots.size() : kMaxInputSlotsPerPacket;
    out.U32(input.firstTick);
    out.U8(static_cast<std::uint8_t>(count));
    out.Bytes(std::span(input.keySlots).first(count));
    out.U32(input.ack);
    out.U32(input.senderTick);
    out.U8(static_cast<std::uint8_t>(input.advantage));
}
// The count is checked before the resize, so the vector never holds more than 32 slots.
bool Read(Reader& in, Input& input)
{
    std::uint8_t count = 0;
    if (!in.U32(input.firstTick) || input.firstTick > kMaxTick || !in.U8(count) || count > kMaxInputSlotsPerPacket)
        return false;
    input.keySlots.resize(count);
    std::uint8_t advantage = 0;
    if (!(in.Bytes(input.keySlots) && in.U32(input.ack) && in.U32(input.senderTick) && in.U8(advantage)))
        return false;
    input.advantage = static_cast<std::int8_t>(advantage);
    // Each byte may use only the six bits of one player's key slots.
    for (const std::uint8_t slots : input.keySlots)
        if ((slots & ~kPlayerSlotBits) != 0)
            return false;
    // With firstTick at most 2^31 and count at most 32, the sum fits. Example: firstTick 100 with
    // 3 slots gives endTick 103, so senderTick must be at least 103. A count of 0 is allowed and
    // gives endTick = firstTick.
    const std::uint32_t endTick = input.firstTick + count;  // no overflow: firstTick checked first
    return endTick <= kMaxTick && input.ack <= kMaxTick &&
           input.senderTick <= kMaxTick && input.senderTick >= endTick;
}

// The length byte is always 8, and Read rejects any other length.
void Write(Writer& out, const Hash& hash)
{
    out.U32(hash.tick);
    out.U8(kHashBytes);
    out.U64(hash.value);
}
bool Read(Reader& in, Hash& hash)
{
    std::uint8_t length = 0;
    return in.U32(hash.tick) && hash.tick <= kMaxTick && in.U8(length) && length == kHashBytes &&
           in.U64(hash.value);
}

// Pause and Resume share this layout; `who` must be 0 (host) or 1 (guest).
template <class PauseOrResume>
void WriteTickAndWho(Writer& out, const PauseOrResume& message)
{
    out.U32(message.tick);
    out.U8(message.who);
}
template <class PauseOrResume>
bool ReadTickAndWho(Reader& in, PauseOrResume& message)
{
    return in.U32(message.tick) && message.tick <= kMaxTick && in.U8(message.who) && message.who <= 1;
}
void Write(Writer& out, const Pause& pause) { WriteTickAndWho(out, pause); }
bool Read(Reader& in, Pause& pause) { return ReadTickAndWho(in, pause); }
void Write(Writer& out, const Resume& resume) { WriteTickAndWho(out, resume); }
bool Read(Reader& in, Resume& resume) { return ReadTickAndWho(in, resume); }

// The settings are nested with the same encoding, so their range checks apply to a watcher as
// well.
void Write(Writer& out, const WatchMatch& match)
{
    out.U32(match.number);
    Write(out, match.settings);
    out.U16(match.wins[0]);
    out.U16(match.wins[1]);
}
bool Read(Reader& in, WatchMatch& match)
{
    return in.U32(match.number) && Read(in, match.settings) && in.U16(match.wins[0]) && in.U16(match.wins[1]);
}

// At most 64 ticks go into a packet, each as two bytes holding both players' twelve bits.
void Write(Writer& out, const Watched& watched)
{
    const std::size_t count = std::min(watched.inputs.size(), kMaxWatchedTicksPerPacket);
    out.U32(watched.firstTick);
    out.U8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        out.U16(watched.inputs[i]);
}
// Unlike Input, a count of zero is rejected, and so is any bit above the twelve slot bits.
bool Read(Reader& in, Watched& watched)
{
    std::uint8_t count = 0;
    if (!in.U32(watched.firstTick) || watched.firstTick > kMaxTick || !in.U8(count) || count == 0 ||
        count > kMaxWatchedTicksPerPacket)
        return false;
    watched.inputs.resize(count);
    for (std::uint16_t& input : watched.inputs)
        if (!in.U16(input) || (input & ~kBothPlayersSlotBits) != 0)
            return false;
    return watched.firstTick + count <= kMaxTick;
}

void Write(Writer& out, const WatchEnd& end) { out.U32(end.ticks); }
bool Read(Reader& in, WatchEnd& end) { return in.U32(end.ticks) && end.ticks <= kMaxTick; }

// Bye has no fields beyond the header.
void Write(Writer&, const Bye&) {}
bool Read(Reader&, Bye&) { return true; }

// Decodes into a fresh message unless one is passed (Decode presets a Hello's protocol), and gives
// nothing if any field is bad or any byte is left over.
template <class Message>
std::optional<Packet> ReadWhole(Reader& in, Message message = {})
{
    if (!Read(in, message) || !in.AtEnd())
        return std::nullopt;
    return Packet{std::move(message)};
}

}  // namespace

GameVersion ThisGameVersion() { return {VOZERORE_VERSION_MAJOR, VOZERORE_VERSION_MINOR}; }

PacketKind KindOf(const Packet& packet)
{
    // Index 0 (Hello) maps to kind 1, and so on in the variant's order, which must stay the same
    // as PacketKind's.
    return static_cast<PacketKind>(packet.index() + 1);
}

// Input alone is unreliable, since each input packet repeats every tick the receiver has not yet
// confirmed.
bool TravelsUnreliably(const Packet& packet) { return std::holds_alternative<Input>(packet); }

// A Hello carries its own protocol number in the version byte; every other kind carries the
// current version.
std::vector<std::uint8_t> Encode(const Packet& packet)
{
    Writer out;
    out.U8(static_cast<std::uint8_t>(KindOf(packet)));
    std::visit(
        [&out](const auto& message) {
            using Message = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<Message, Hello>)
                out.U8(message.protocol);
            else
                out.U8(kProtocolVersion);
            Write(out, message);
        },
        packet);
    return out.Take();
}

// Packets shorter than the two header bytes, or longer than kMaxPacketBytes, are dropped before
// reading, so the two header reads below cannot fail.
std::optional<Packet> Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2 || bytes.size() > kMaxPacketBytes)
        return std::nullopt;
    Reader in(bytes);
    std::uint8_t kind = 0;
    std::uint8_t version = 0;
    in.U8(kind);
    in.U8(version);
    // A Hello is decoded at any version: version 1 in its nonce-less layout, and every other
    // version in the layout with a nonce.
    if (kind == static_cast<std::uint8_t>(PacketKind::Hello)) {
        Hello hello;
        hello.protocol = version;
        return ReadWhole<Hello>(in, hello);
    }
    // Every other kind must carry the current version; an unknown kind falls to the default case
    // and gives nothing.
    if (version != kProtocolVersion)
        return std::nullopt;
    switch (static_cast<PacketKind>(kind)) {
    case PacketKind::Welcome: return ReadWhole<Welcome>(in);
    case PacketKind::Refuse: return ReadWhole<Refuse>(in);
    case PacketKind::Settings: return ReadWhole<MatchSettings>(in);
    case PacketKind::Start: return ReadWhole<Start>(in);
    case PacketKind::Input: return ReadWhole<Input>(in);
    case PacketKind::Hash: return ReadWhole<Hash>(in);
    case PacketKind::Pause: return ReadWhole<Pause>(in);
    case PacketKind::Resume: return ReadWhole<Resume>(in);
    case PacketKind::Bye: return ReadWhole<Bye>(in);
    case PacketKind::Challenge: return ReadWhole<Challenge>(in);
    case PacketKind::WatchMatch: return ReadWhole<WatchMatch>(in);
    case PacketKind::Watched: return ReadWhole<Watched>(in);
    case PacketKind::WatchEnd: return ReadWhole<WatchEnd>(in);
    default: return std::nullopt;
    }
}

}  // namespace net
