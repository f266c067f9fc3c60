// The room engine's portable half against frames recorded from a session with the local media server (the
// desktop app in a room with a browser person): what each server message turns into, the requests the engine
// sends, and the description rewrites between webrtcbin and the server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/voice/room_model.h"
#include "lib/voice/sdp.h"

namespace vesmaro::voice {
namespace {

// Binary mode keeps the frames' bytes and the SDP files' line ends exactly as they are on disk. A
// file that does not open records a failure with its name, but the test goes on with an empty
// string.
std::string read_data(const std::string& name) {
  std::ifstream in(std::string(VESMARO_TEST_DATA) + "/voice/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Identities and ids of the recorded session.
constexpr const char* kLocalIdentity = "462d95b7-d475-45ef-bdde-453cc1aa4a15";
// These ids are compared with what the model reads out of the recorded frames, so a new recording
// needs new values here.
constexpr const char* kLocalSid = "PA_wbDL_nDvtCxo";
constexpr const char* kRemoteSid = "PA_MO5BMj6To_ow";
constexpr const char* kMicSid = "TR_Hw2kbB4wfhbL";

// The model keeps its state from one feed to the next and `logged` grows over the whole session,
// while `events` belong to the last feed alone. The log callback captures `this`, so a Session
// must stay where it was built, and `logged` has to be declared before the model that writes to
// it.
struct Session {
  std::vector<std::string> logged;
  RoomModel model{[this](const std::string& line) { logged.push_back(line); }};
  std::vector<Json> events;
  std::vector<Action> feed(const std::string& name) {
    events.clear();
    return model.handle(read_data(name), events);
  }
};

// The recording has a single remote person, so the first map entry is that person. The empty case
// avoids dereferencing begin() of an empty map.
std::string remote_identity(const RoomModel& model) {
  return model.remotes().empty() ? std::string() : model.remotes().begin()->first;
}

TEST(VoiceRoomModel, JoinAnswerKnowsTheLocalParticipantAndThoseAlreadyThere) {
  Session s;
  auto actions = s.feed("01-join.bin");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, Action::Kind::Joined);
  EXPECT_EQ(actions[0].ping_interval_s, 5);
  EXPECT_TRUE(s.model.joined());
  EXPECT_EQ(s.model.local().identity, kLocalIdentity);
  EXPECT_EQ(s.model.local().sid, kLocalSid);
  ASSERT_EQ(s.model.remotes().size(), 1u);
  // A reference into the model's own map, usable to the end because no further frame is fed in
  // this test.
  const auto& remote = s.model.remotes().begin()->second;
  EXPECT_EQ(remote.sid, kRemoteSid);
  ASSERT_EQ(remote.tracks.size(), 1u);
  EXPECT_EQ(remote.tracks[0].source, "microphone");
  EXPECT_EQ(remote.tracks[0].kind, "audio");
  // The one already there reaches the page as a participant event; the page's snapshot agrees.
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0]["type"], "participant");
  EXPECT_EQ(s.events[0]["participant"]["isLocal"], false);
  auto snapshot = s.model.snapshot();
  EXPECT_EQ(snapshot["local"]["identity"], kLocalIdentity);
  EXPECT_EQ(snapshot["participants"].size(), 1u);
  // The way back from a track to its person already works from the join frame, before an offer
  // maps the track to a section.
  EXPECT_EQ(s.model.owner_of_track(remote.tracks[0].sid), remote.identity);
}

TEST(VoiceRoomModel, NegotiationMessagesBecomeActionsForTheirConnection) {
  Session s;
  // The join has to come first: it brings the remote person and microphone that the offer's track
  // is looked up against below.
  s.feed("01-join.bin");
  auto trickle = s.feed("03-trickle-publisher.bin");
  ASSERT_EQ(trickle.size(), 1u);
  EXPECT_EQ(trickle[0].kind, Action::Kind::RemoteCandidate);
  EXPECT_TRUE(trickle[0].to_publisher);
  // The action carries the candidate as JSON text, so this also runs the SDP helpers on what a
  // server really sends.
  auto candidate = parse_candidate_init(trickle[0].candidate_json);
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate_address(candidate->candidate), "127.0.0.1");
  EXPECT_EQ(candidate->sdp_mid, "application0");

  auto answer = s.feed("04-answer.bin");
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].kind, Action::Kind::PublisherAnswer);
  EXPECT_NE(answer[0].sdp.find("m=application"), std::string::npos);

  auto offer = s.feed("05-offer.bin");
  ASSERT_EQ(offer.size(), 1u);
  EXPECT_EQ(offer[0].kind, Action::Kind::SubscriberOffer);
  // An absent protobuf number reads as 0, so a greater id shows that it came from the frame.
  EXPECT_GT(offer[0].offer_id, 0u);
  ASSERT_EQ(offer[0].mid_to_track.size(), 1u);
  // The offer names the remote person's microphone for its section, so its playback finds its owner.
  EXPECT_EQ(s.model.owner_of_track(offer[0].mid_to_track.at("0")), remote_identity(s.model));

  auto published = s.feed("07-track-published.bin");
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].kind, Action::Kind::TrackPublished);
  // The cid is the name the client chose for its track, the same one the rewritten publisher offer
  // carries further down; this message pairs it with the sid the server gave.
  EXPECT_EQ(published[0].cid, "vesmaro-microphone");
  EXPECT_EQ(published[0].track_sid, kMicSid);
}

TEST(VoiceRoomModel, SpeakersAndQualityReachThePageByIdentity) {
  Session s;
  s.feed("01-join.bin");
  s.feed("06-speakers.bin");
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0], Json({{"type", "speakers"}, {"identities", {remote_identity(s.model)}}}));

  s.feed("08-quality.bin");
  // Both people change from unknown to excellent; a repeat of the same quality says nothing.
  ASSERT_EQ(s.events.size(), 2u);
  for (const auto& event : s.events) EXPECT_EQ(event["quality"], "excellent");
  s.feed("08-quality.bin");
  EXPECT_TRUE(s.events.empty());
}

TEST(VoiceRoomModel, OwnTrackStateFollowsUpdatesAndStaleVersionsAreIgnored) {
  Session s;
  s.feed("01-join.bin");
  s.feed("09-update-published.bin");
  ASSERT_EQ(s.events.size(), 1u);
  // Changes to the local person arrive as the same kind of event as those of others; isLocal tells
  // them apart.
  EXPECT_EQ(s.events[0]["participant"]["isLocal"], true);
  EXPECT_EQ(s.events[0]["participant"]["tracks"][0]["muted"], false);
  s.feed("11-update-muted.bin");
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0]["participant"]["tracks"][0]["sid"], kMicSid);
  EXPECT_EQ(s.events[0]["participant"]["tracks"][0]["muted"], true);
  EXPECT_TRUE(s.model.local().tracks[0].muted);
  // The earlier, unmuted version arriving late changes nothing.
  s.feed("09-update-published.bin");
  EXPECT_TRUE(s.events.empty());
  EXPECT_TRUE(s.model.local().tracks[0].muted);
}

TEST(VoiceRoomModel, APersonLeavingAndTheServerEndingTheSession) {
  Session s;
  s.feed("01-join.bin");
  const std::string identity = remote_identity(s.model);
  livekit::SignalResponse gone;
  auto* info = gone.mutable_update()->add_participants();
  info->set_sid(kRemoteSid);
  info->set_identity(identity);
  info->set_state(livekit::ParticipantInfo_State_DISCONNECTED);
  // The version must be above the one the join frame gave this person, or the update could be
  // dropped as stale.
  info->set_version(99);
  // This calls the model directly instead of through feed(), so the events of the join have to be
  // cleared by hand.
  s.events.clear();
  s.model.handle(gone, s.events);
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0], Json({{"type", "participantLeft"}, {"identity", identity}}));
  EXPECT_TRUE(s.model.remotes().empty());

  livekit::SignalResponse leave;
  leave.mutable_leave()->set_reason(livekit::PARTICIPANT_REMOVED);
  auto actions = s.model.handle(leave, s.events);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, Action::Kind::Left);
  // The text is the reason's enum name in lower case: PARTICIPANT_REMOVED becomes
  // participant_removed.
  EXPECT_EQ(actions[0].text, "participant_removed");
}

TEST(VoiceRoomModel, WhatTheEngineDoesNotUseIsLoggedOnceAndBadFramesAreDropped) {
  Session s;
  s.feed("01-join.bin");
  EXPECT_TRUE(s.feed("10-track-subscribed.bin").empty());
  EXPECT_TRUE(s.feed("10-track-subscribed.bin").empty());
  EXPECT_TRUE(s.feed("12-pong.bin").empty());
  // One line for three frames: the repeated track-subscribed frame adds none.
  ASSERT_EQ(s.logged.size(), 1u);
  EXPECT_NE(s.logged[0].find("does not handle"), std::string::npos);

  std::vector<Json> events;
  // Each of the three bytes has its continuation bit set, so the first protobuf tag never ends and
  // parsing fails.
  EXPECT_TRUE(s.model.handle(std::string("\xff\xff\xff", 3), events).empty());
  EXPECT_TRUE(s.model.handle(std::string("\xff\xff\xff", 3), events).empty());
  // One line from before plus one for both bad frames; logging each of them would make 3.
  EXPECT_EQ(s.logged.size(), 2u);
  EXPECT_TRUE(s.model.joined());
}

TEST(VoiceSignalRequests, EncodeWhatTheServerReads) {
  // ParseFromString clears the message before it reads, so one object serves for all the requests
  // below without fields left over from the last.
  livekit::SignalRequest request;
  ASSERT_TRUE(request.ParseFromString(add_track_request("cid-1", "microphone", true)));
  ASSERT_TRUE(request.has_add_track());
  EXPECT_EQ(request.add_track().cid(), "cid-1");
  EXPECT_EQ(request.add_track().source(), livekit::MICROPHONE);
  EXPECT_EQ(request.add_track().type(), livekit::AUDIO);
  EXPECT_TRUE(request.add_track().muted());
  EXPECT_FALSE(request.add_track().disable_dtx());

  ASSERT_TRUE(request.ParseFromString(offer_request("v=0\r\n", 7)));
  EXPECT_EQ(request.offer().type(), "offer");
  EXPECT_EQ(request.offer().id(), 7u);
  ASSERT_TRUE(request.ParseFromString(answer_request("v=0\r\n", 3)));
  EXPECT_EQ(request.answer().type(), "answer");
  EXPECT_EQ(request.answer().id(), 3u);

  // The flag selects the connection, like to_publisher in the actions: false means the subscriber
  // one.
  ASSERT_TRUE(request.ParseFromString(trickle_request("{}", false)));
  EXPECT_EQ(request.trickle().target(), livekit::SUBSCRIBER);
  ASSERT_TRUE(request.ParseFromString(mute_request(kMicSid, true)));
  EXPECT_EQ(request.mute().sid(), kMicSid);
  EXPECT_TRUE(request.mute().muted());
  ASSERT_TRUE(request.ParseFromString(leave_request()));
  EXPECT_EQ(request.leave().reason(), livekit::CLIENT_INITIATED);
  EXPECT_EQ(request.leave().action(), livekit::LeaveRequest_Action_DISCONNECT);
  ASSERT_TRUE(request.ParseFromString(ping_request(1234)));
  EXPECT_EQ(request.ping(), 1234);
}

TEST(VoiceSdp, PublisherOfferCarriesTheTrackIdAndNoBundleOnlySection) {
  const std::string offer = read_data("publisher-offer.sdp");
  // The map goes from a section's mid to the track id to write there, so only the section audio1
  // gets one. The result must match the stored file byte for byte.
  const std::string rewritten = rewrite_publisher_offer(offer, {{"audio1", "vesmaro-microphone"}});
  EXPECT_EQ(rewritten, read_data("publisher-offer-rewritten.sdp"));
  auto sections = sdp_sections(rewritten);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].mid, "audio1");
  // Port 9 is the usual placeholder while candidates are trickled; port 0 would read as a refused
  // section.
  EXPECT_EQ(sections[1].port, 9);
  // Without a track for a section, only the bundle fix applies.
  const std::string plain = rewrite_publisher_offer(offer, {});
  EXPECT_EQ(plain.find("a=bundle-only"), std::string::npos);
  EXPECT_EQ(plain.find("a=msid:"), std::string::npos);
  // No a=msid: line exists at this point, so this match lies inside another attribute, which the
  // rewrite leaves as webrtcbin wrote it.
  EXPECT_NE(plain.find("msid:user2118262536@host-88183dfa webrtctransceiver1"), std::string::npos);
  // A section refused on purpose (port 0 without bundle-only) stays refused.
  const std::string refused = "v=0\r\nm=audio 0 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n";
  EXPECT_EQ(rewrite_publisher_offer(refused, {}), refused);
}

// With the passive role on this side, the server is the one to start the DTLS handshake. Both
// active and actpass are replaced, bare line feeds come out as CRLF, and an attribute whose name
// merely ends in "setup" is not touched.
TEST(VoiceSdp, SubscriberAnswerTakesThePassiveRole) {
  struct Case {
    std::string given;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"v=0\r\na=setup:active\r\na=mid:0\r\n", "v=0\r\na=setup:passive\r\na=mid:0\r\n"},
      {"v=0\na=setup:actpass\n", "v=0\r\na=setup:passive\r\n"},
      {"v=0\r\na=setup:passive\r\n", "v=0\r\na=setup:passive\r\n"},
      {"v=0\r\na=x-setup:active\r\n", "v=0\r\na=x-setup:active\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(passive_dtls_answer(c.given), c.expected) << c.given;
}

TEST(VoiceSdp, CandidateInitRoundTripsAndRejectsWhatIsNotACandidate) {
  // The mid "0" and the line index 1 differ on purpose of the check: swapping them on the way
  // would show.
  CandidateInit init{"candidate:1 1 UDP 2015364095 127.0.0.1 53264 typ host", std::string("0"), 1};
  auto back = parse_candidate_init(candidate_init_json(init));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->candidate, init.candidate);
  EXPECT_EQ(back->sdp_mid, "0");
  EXPECT_EQ(back->mline, 1u);
  // A candidate given as a whole SDP attribute line loses its leading "a=".
  EXPECT_EQ(parse_candidate_init(R"({"candidate":"a=candidate:1 1 udp 1 ::1 5 typ host"})")->candidate,
            "candidate:1 1 udp 1 ::1 5 typ host");
  // In order: no text, no JSON, JSON that is not an object, an empty candidate, one of the wrong
  // type, and none at all.
  for (const char* bad : {"", "not json", "[]", R"({"candidate":""})", R"({"candidate":5})", R"({"sdpMid":"0"})"}) {
    EXPECT_FALSE(parse_candidate_init(bad)) << bad;
  }
  // The address is the fifth field separated by spaces, after the foundation, component, transport
  // and priority. The next line has just three fields, so the result is empty.
  EXPECT_EQ(candidate_address("candidate:1 1 UDP 2015364095 10.0.0.7 53264 typ host"), "10.0.0.7");
  EXPECT_EQ(candidate_address("candidate:1 1 UDP"), "");
}

}  // namespace
}  // namespace vesmaro::voice
