/*
 * Turns the session's messages into bytes and back. Encode visits the variant and has a Writer
 * append the kind byte and then the fields; the decoders pick a layout by the first byte and pull
 * the fields out with a Reader. Nothing in the bytes names a field, so the two sides must keep the
 * same order and widths. A failed read sticks in the Reader, so a decoder can read straight on and
 * let Finished judge the whole message at the end. No state outlives a call.
 */
#include "online/protocol.h"

#include <type_traits>

namespace vingurkas::online {
namespace {

// These values travel on the wire, so changing one cuts off peers that use the old one. A peer's
// kinds count from 1 and the relay's from 65; each decoder knows just its own side's, so a message
// sent the wrong way is malformed.
enum Kind : std::uint8_t {
  kHello = 1,
  kHorizon = 2,
  kAskKey = 3,
  kFingerprint = 4,
  kDone = 5,
  kWelcome = 65,
  kKeys = 66,
  kFrontier = 67,
  kEnd = 68,
  kRoster = 69,
};

class Writer {
 public:
  explicit Writer(Kind kind) { bytes_.push_back(kind); }
  Writer& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Writer& U16(std::uint16_t value) { return Little(value, 2); }
  Writer& U32(std::uint32_t value) { return Little(value, 4); }
  Writer& U64(std::uint64_t value) { return Little(value, 8); }
  Writer& Text(const std::string& text) {
    // Longer text is cut, not refused: a reason of 250 bytes goes out as length 200 and its first
    // 200 bytes. The Reader would reject a greater length.
    const std::size_t size = text.size() < kMaxTextBytes ? text.size() : kMaxTextBytes;
    U8(static_cast<std::uint8_t>(size));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
    return *this;
  }
  // Moves the bytes out, so it must be the last call on a Writer.
  Bytes Take() { return std::move(bytes_); }

 private:
  // Lowest byte first, whatever the machine's own order: U16(3) appends 3, then 0.
  Writer& Little(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  Bytes bytes_;
};

// Reads a message field by field; any read past the end, or bytes left over at the
// end, make the message malformed.
class Reader {
 public:
  // Keeps a pointer, not a copy; the bytes must stay in place while it reads.
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && at_ == size_; }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Little(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Little(4)); }
  std::uint64_t U64() { return Little(8); }
  // Printable ASCII only: it ends up in log lines and on the players' screens.
  std::string Text() {
    const std::size_t size = U8();
    // The length is compared with what is left, not added to at_. As at_ never passes size_, the
    // subtraction cannot wrap.
    if (!ok_ || size > kMaxTextBytes || size_ - at_ < size) {
      ok_ = false;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(data_ + at_), size);
    at_ += size;
    for (const char c : text) {
      // The text is still returned, but the mark it leaves makes Finished refuse the message.
      if (c < 0x20 || c > 0x7e) ok_ = false;
    }
    return text;
  }

 private:
  std::uint64_t Little(int count) {
    // After one failure each further number reads as 0 and at_ stays put, so a short message
    // cannot lead past its end.
    if (!ok_ || size_ - at_ < static_cast<std::size_t>(count)) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    // Each byte is widened before the shift; as a plain int it could not be shifted by 32 or more
    // for U64.
    for (int i = 0; i < count; ++i) value |= std::uint64_t{data_[at_ + i]} << (8 * i);
    at_ += count;
    return value;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

template <typename Message>
std::optional<Message> Finished(const Reader& reader, Message message) {
  // AtEnd is false after a failed read too, so this one test covers both messages that are too
  // short and those that are too long.
  if (!reader.AtEnd()) return std::nullopt;
  return message;
}

}  // namespace

// An extended key is judged by its scan code. Any other must carry scan 0, so that one key has one
// form in the log.
bool IsDeliverableKey(Key key) {
  if (key.IsExtended()) return IsDeliveredScanCode(key.scan);
  return key.scan == 0;
}

Bytes Encode(const PeerMessage& message) {
  return std::visit(
      [](const auto& m) -> Bytes {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Hello>) {
          return Writer(kHello)
              .U16(m.protocol)
              .U8(static_cast<std::uint8_t>(m.role))
              .Text(m.program)
              .U64(m.rejoin)
              .Take();
        } else if constexpr (std::is_same_v<M, Horizon>) {
          return Writer(kHorizon).U64(m.at).Take();
        } else if constexpr (std::is_same_v<M, AskKey>) {
          return Writer(kAskKey).U64(m.at).U8(m.key.code).U8(m.key.scan).Take();
        } else if constexpr (std::is_same_v<M, Fingerprint>) {
          return Writer(kFingerprint).U32(m.second).U64(m.hash).Take();
        } else {
          return Writer(kDone).U64(m.at).U8(m.ended ? 1 : 0).Take();
        }
      },
      message);
}

Bytes Encode(const RelayMessage& message) {
  return std::visit(
      [](const auto& m) -> Bytes {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Welcome>) {
          return Writer(kWelcome)
              .U16(m.protocol)
              .U8(static_cast<std::uint8_t>(m.seat))
              .U8(static_cast<std::uint8_t>(m.seats))
              .U32(m.start_hundredths)
              .U64(m.delay)
              .U64(m.rejoin)
              .Take();
        } else if constexpr (std::is_same_v<M, Keys>) {
          Writer writer(kKeys);
          // The count has a single byte and is not checked here: the caller splits a long log. A
          // full message of 64 keys takes 2 + 64 * 11 = 706 bytes, within kMaxMessageBytes.
          writer.U8(static_cast<std::uint8_t>(m.keys.size()));
          for (const LoggedKey& key : m.keys) {
            writer.U64(key.at).U8(static_cast<std::uint8_t>(key.seat)).U8(key.key.code).U8(key.key.scan);
          }
          return writer.Take();
        } else if constexpr (std::is_same_v<M, Frontier>) {
          return Writer(kFrontier).U64(m.at).U8(m.waiting_for).Take();
        } else if constexpr (std::is_same_v<M, End>) {
          return Writer(kEnd).Text(m.reason).Take();
        } else {
          Writer writer(kRoster);
          writer.U8(static_cast<std::uint8_t>(m.seats.size()));
          for (const SeatState state : m.seats) writer.U8(static_cast<std::uint8_t>(state));
          return writer.U16(m.watchers).Take();
        }
      },
      message);
}

std::optional<PeerMessage> DecodePeerMessage(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxMessageBytes) return std::nullopt;
  // The size is known to be at least 1 here, so the kind can be stepped over even when nothing
  // follows it.
  Reader reader(data + 1, size - 1);
  switch (data[0]) {
    case kHello: {
      Hello hello;
      hello.protocol = reader.U16();
      const std::uint8_t role = reader.U8();
      // Checked before the cast, so that a Role holds one of its named values.
      if (role > 1) return std::nullopt;
      hello.role = static_cast<Role>(role);
      hello.program = reader.Text();
      // A peer of another protocol is told which one this relay speaks, whatever follows.
      if (hello.protocol != kProtocolVersion && reader.AtEnd()) return hello;
      hello.rejoin = reader.U64();
      return Finished<PeerMessage>(reader, hello);
    }
    case kHorizon:
      return Finished<PeerMessage>(reader, Horizon{reader.U64()});
    case kAskKey: {
      AskKey ask;
      ask.at = reader.U64();
      ask.key.code = reader.U8();
      ask.key.scan = reader.U8();
      return Finished<PeerMessage>(reader, ask);
    }
    case kFingerprint: {
      Fingerprint print;
      print.second = reader.U32();
      print.hash = reader.U64();
      return Finished<PeerMessage>(reader, print);
    }
    case kDone: {
      Done done;
      done.at = reader.U64();
      const std::uint8_t ended = reader.U8();
      if (ended > 1) return std::nullopt;
      done.ended = ended == 1;
      return Finished<PeerMessage>(reader, done);
    }
    default:
      return std::nullopt;
  }
}

std::optional<RelayMessage> DecodeRelayMessage(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxMessageBytes) return std::nullopt;
  Reader reader(data + 1, size - 1);
  switch (data[0]) {
    case kWelcome: {
      Welcome welcome;
      welcome.protocol = reader.U16();
      welcome.seat = reader.U8();
      welcome.seats = reader.U8();
      welcome.start_hundredths = reader.U32();
      welcome.delay = reader.U64();
      welcome.rejoin = reader.U64();
      // Seat 0, a watcher, passes; a seat number above the number of seats does not.
      if (welcome.seats < 1 || welcome.seats > kMaxSeats || welcome.seat > welcome.seats) return std::nullopt;
      // The limit is 8640000 hundredths, a full day; the last start accepted is 8639999, which is
      // 23:59:59.99.
      if (welcome.start_hundredths >= 24u * 60 * 60 * 100) return std::nullopt;
      return Finished<RelayMessage>(reader, welcome);
    }
    case kKeys: {
      Keys keys;
      const std::size_t count = reader.U8();
      // An empty Keys message is refused as well, so a sender with no keys must send none.
      if (count == 0 || count > kMaxKeysPerMessage) return std::nullopt;
      for (std::size_t i = 0; i < count && reader.Ok(); ++i) {
        LoggedKey key;
        key.at = reader.U64();
        key.seat = reader.U8();
        key.key.code = reader.U8();
        key.key.scan = reader.U8();
        // One bad key refuses the whole message. A key cut short fails here too when its seat was
        // not reached, since that then reads as 0.
        if (key.seat < 1 || key.seat > kMaxSeats || !IsDeliverableKey(key.key)) return std::nullopt;
        keys.keys.push_back(key);
      }
      return Finished<RelayMessage>(reader, keys);
    }
    case kFrontier: {
      Frontier frontier;
      frontier.at = reader.U64();
      frontier.waiting_for = reader.U8();
      return Finished<RelayMessage>(reader, frontier);
    }
    case kEnd:
      return Finished<RelayMessage>(reader, End{reader.Text()});
    case kRoster: {
      Roster roster;
      const std::size_t seats = reader.U8();
      if (seats < 1 || seats > static_cast<std::size_t>(kMaxSeats)) return std::nullopt;
      for (std::size_t i = 0; i < seats && reader.Ok(); ++i) {
        const std::uint8_t state = reader.U8();
        // A state beyond the last one known is refused, so a new SeatState needs kLastSeatState
        // raised with it.
        if (state > kLastSeatState) return std::nullopt;
        roster.seats.push_back(static_cast<SeatState>(state));
      }
      roster.watchers = reader.U16();
      return Finished<RelayMessage>(reader, roster);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace vingurkas::online
