// The messages between the relay and its peers: every kind survives its encoding, and
// anything that is not exactly one well-formed message is refused.
#include <gtest/gtest.h>

#include "online/protocol.h"

namespace vingurkas::online {
namespace {

// The message is wrapped in the variant first, so its kind is encoded with it. The result is empty
// when the decoder refuses the bytes. Each direction has a decoder of its own, hence the two
// helpers.
template <typename Message>
std::optional<PeerMessage> PeerRoundTrip(const Message& message) {
  const Bytes bytes = Encode(PeerMessage{message});
  return DecodePeerMessage(bytes.data(), bytes.size());
}

template <typename Message>
std::optional<RelayMessage> RelayRoundTrip(const Message& message) {
  const Bytes bytes = Encode(RelayMessage{message});
  return DecodeRelayMessage(bytes.data(), bytes.size());
}

TEST(Protocol, EveryKindComesBackAsItWent) {
  // The token's eight bytes all differ, so a lost or swapped byte would show, and its top bit is
  // set, so a signed conversion on the way could show too.
  const auto hello = PeerRoundTrip(Hello{kProtocolVersion, Role::Watcher, "0.1.0", 0x8877665544332211ull});
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::get<Hello>(*hello).program, "0.1.0");
  EXPECT_EQ(std::get<Hello>(*hello).role, Role::Watcher);
  EXPECT_EQ(std::get<Hello>(*hello).rejoin, 0x8877665544332211ull);

  const auto ask = PeerRoundTrip(AskKey{0x0102030405060708ull, Key::Extended(0x48)});
  ASSERT_TRUE(ask);
  EXPECT_EQ(std::get<AskKey>(*ask).at, 0x0102030405060708ull);
  EXPECT_EQ(std::get<AskKey>(*ask).key, Key::Extended(0x48));

  const auto print = PeerRoundTrip(Fingerprint{7, 0xfedcba9876543210ull});
  ASSERT_TRUE(print);
  EXPECT_EQ(std::get<Fingerprint>(*print).hash, 0xfedcba9876543210ull);

  const auto done = PeerRoundTrip(Done{123, false});
  ASSERT_TRUE(done);
  EXPECT_FALSE(std::get<Done>(*done).ended);

  const auto welcome = RelayRoundTrip(Welcome{kProtocolVersion, 2, 3, 3600000, 71590, 0x0123456789abcdefull});
  ASSERT_TRUE(welcome);
  EXPECT_EQ(std::get<Welcome>(*welcome).start_hundredths, 3600000u);
  EXPECT_EQ(std::get<Welcome>(*welcome).delay, 71590u);
  EXPECT_EQ(std::get<Welcome>(*welcome).rejoin, 0x0123456789abcdefull);

  // The fullest message allowed, with seats cycling through 1 to 3. It must still fit the size
  // limit, or a relay sending that many keys at once would have them refused by its peers.
  Keys keys;
  for (int i = 0; i < static_cast<int>(kMaxKeysPerMessage); ++i) {
    keys.keys.push_back({VirtualTime(i) * 1000, 1 + i % 3, Key::Ordinary(static_cast<std::uint8_t>('a' + i % 26))});
  }
  const Bytes largest = Encode(RelayMessage{keys});
  EXPECT_LE(largest.size(), kMaxMessageBytes);
  const auto back = DecodeRelayMessage(largest.data(), largest.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<Keys>(*back).keys, keys.keys);

  const auto frontier = RelayRoundTrip(Frontier{kNoFrontier, 0b101});
  ASSERT_TRUE(frontier);
  EXPECT_EQ(std::get<Frontier>(*frontier).at, kNoFrontier);
  EXPECT_EQ(std::get<Frontier>(*frontier).waiting_for, 0b101);

  // All five seat states appear, and 300 watchers need more than one byte.
  const Roster roster{{SeatState::Open, SeatState::Playing, SeatState::Away, SeatState::Gone, SeatState::Finished,
                       SeatState::Playing, SeatState::Playing, SeatState::Open},
                      300};
  const Bytes roster_bytes = Encode(RelayMessage{roster});
  // Pins the exact bytes, which a round trip alone cannot: kind 69, the number of seats, one byte
  // a seat, then the watchers with the low byte first, 300 being 0x012c.
  EXPECT_EQ(roster_bytes, (Bytes{69, 8, 0, 1, 2, 3, 4, 1, 1, 0, 0x2c, 0x01}));
  const auto roster_back = DecodeRelayMessage(roster_bytes.data(), roster_bytes.size());
  ASSERT_TRUE(roster_back);
  EXPECT_EQ(std::get<Roster>(*roster_back), roster);
}

TEST(Protocol, RefusesWhatIsNotExactlyOneMessage) {
  // A valid message to start from, so that the longer and shorter ones are wrong by a single byte.
  const Bytes horizon = Encode(PeerMessage{Horizon{5}});
  Bytes longer = horizon;
  longer.push_back(0);
  const Bytes shorter(horizon.begin(), horizon.end() - 1);
  // Hellos of this protocol, each wrong in one field only.
  const auto hello = [](Bytes middle) {
    // The kind and the two-byte version come first. `middle` supplies the role, the text's length
    // and the text, and eight zero bytes stand for the rejoin token.
    Bytes bytes = {1, kProtocolVersion, 0};
    bytes.insert(bytes.end(), middle.begin(), middle.end());
    bytes.insert(bytes.end(), 8, 0);
    return bytes;
  };
  const Bytes control_text = hello({0, 2, 'a', '\n'});
  const Bytes role_out_of_range = hello({7, 0});
  // The length claims 20 bytes, but only 9 follow: the letter and the token.
  const Bytes text_past_end = hello({0, 20, 'a'});
  const Bytes no_rejoin_token = {1, kProtocolVersion, 0, 0, 1, 'a'};
  // The last byte is a flag that may be 0 or 1. Taking 2 for true would give one message two
  // encodings.
  const Bytes done_flag = {5, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  // Well formed, but in the wrong direction, so the kind alone must get it refused.
  const Bytes relay_kind_to_relay = Encode(RelayMessage{Frontier{1, 0}});
  const Bytes huge(kMaxMessageBytes + 1, 2);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown kind", {99, 0}},
      {"a byte too many", longer},
      {"a byte short", shorter},
      {"a control character in a text", control_text},
      {"a role that does not exist", role_out_of_range},
      {"an end that is neither ended nor stopped", done_flag},
      {"a text longer than its message", text_past_end},
      {"a hello without its rejoin token", no_rejoin_token},
      {"a relay's message", relay_kind_to_relay},
      {"over the size limit", huge},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(DecodePeerMessage(c.bytes.data(), c.bytes.size())) << c.name;
  }
}

TEST(Protocol, AHelloOfAnotherProtocolIsReadFarEnoughToNameItsVersion) {
  // Ends after the program's text, with no rejoin token. The same shape under the current version
  // is refused above, so the decoder has to look at the version before it asks for the token.
  const Bytes first_protocol = {1, 1, 0, 0, 5, '0', '.', '1', '.', '0'};
  const auto hello = DecodePeerMessage(first_protocol.data(), first_protocol.size());
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::get<Hello>(*hello).protocol, 1);
  EXPECT_EQ(std::get<Hello>(*hello).program, "0.1.0");
}

TEST(Protocol, RefusesRelayMessagesAPeerCannotUse) {
  // These messages go through Encode as they are, so it is the decoder's own checks that have to
  // catch the bad values.
  const auto keys_with = [](LoggedKey key) { return Encode(RelayMessage{Keys{{key}}}); };
  const Bytes no_keys = {66, 0};
  // Seats are numbered from 1 to 8, so 0 and 9 are the nearest values outside.
  const Bytes seat_zero = keys_with({1, 0, Key::Ordinary('a')});
  const Bytes seat_nine = keys_with({1, 9, Key::Ordinary('a')});
  const Bytes undeliverable = keys_with({1, 1, Key::Extended(0xff)});
  // Seat 4 in a session of 3 seats.
  const Bytes seat_past_seats = Encode(RelayMessage{Welcome{kProtocolVersion, 4, 3, 0, 1}});
  // A day has 24 * 60 * 60 * 100 = 8640000 hundredths, so the last valid start is 8639999.
  const Bytes start_past_midnight = Encode(RelayMessage{Welcome{kProtocolVersion, 1, 3, 8640000, 1}});
  for (const Bytes& bytes : {no_keys, seat_zero, seat_nine, undeliverable, seat_past_seats, start_past_midnight}) {
    EXPECT_FALSE(DecodeRelayMessage(bytes.data(), bytes.size()));
  }
  // Each roster breaks one rule of the layout pinned above. State 5 is one past the highest, and a
  // seat count larger than the states that follow must not read beyond the message.
  const struct {
    const char* name;
    Bytes bytes;
  } rosters[] = {
      {"no seats", {69, 0, 0, 0}},
      {"nine seats", {69, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {"a seat state that does not exist", {69, 2, 1, 5, 0, 0}},
      {"watchers cut short", {69, 1, 1, 0}},
      {"fewer seat states than seats", {69, 3, 1, 1}},
      {"a byte too many", {69, 1, 1, 0, 0, 0}},
  };
  for (const auto& row : rosters) {
    EXPECT_FALSE(DecodeRelayMessage(row.bytes.data(), row.bytes.size())) << row.name;
  }
}

TEST(Protocol, OnlyKeysAKeyboardDelivers) {
  EXPECT_TRUE(IsDeliverableKey(Key::Ordinary('a')));
  EXPECT_TRUE(IsDeliverableKey(Key::Extended(0x48)));
  // Both parts are set here, and the key is refused although the same letter passes as an ordinary
  // key. An extended key needs a code other than 0.
  EXPECT_FALSE(IsDeliverableKey(Key{'a', 0x1e}));
  EXPECT_FALSE(IsDeliverableKey(Key::Extended(0)));
}

}  // namespace
}  // namespace vingurkas::online
