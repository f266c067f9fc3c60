#pragma once
// What the room engine knows of a room from the signal connection, and what each message from the server
// asks of it. Portable: no GStreamer here. The platform layer feeds every decoded server message to
// RoomModel::handle, carries out the returned actions (descriptions, candidates) on its peer connections and
// sends the page the returned events.
//
// Page events (one bridge event, `type` tells them apart; identities are the people's user ids):
//   {"type":"participant","participant":{...}}   someone joined or changed (a whole snapshot, see to_json)
//   {"type":"participantLeft","identity":...}
//   {"type":"speakers","identities":[...]}       who speaks now, loudest first
//   {"type":"quality","identity":...,"quality":"excellent"|"good"|"poor"|"lost"|"unknown"}
//   {"type":"disconnected","reason":...}         the room is gone (server's leave); sent once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "livekit/livekit_signal.pb.h"

namespace vesmaro::voice {

using Json = nlohmann::json;

struct TrackRecord {
  std::string sid;
  std::string kind;    // "audio" | "video"
  std::string source;  // "microphone" | "camera" | "screen_share" | "screen_share_audio" | "unknown"
  bool muted = false;
};

struct ParticipantRecord {
  std::string sid;
  std::string identity;
  std::string name;
  std::vector<TrackRecord> tracks;
  std::string quality = "unknown";
  bool speaking = false;
  float level = 0;
};

Json to_json(const ParticipantRecord& participant, bool is_local);
std::string source_name(livekit::TrackSource source);
std::string quality_name(livekit::ConnectionQuality quality);

// What the platform layer has to do after a message.
struct Action {
  enum class Kind {
    Joined,           // the join answer arrived: start the publisher connection, ping every ping_interval_s
    SubscriberOffer,  // set `sdp` as the subscriber's remote offer and answer it with `offer_id`
    PublisherAnswer,  // set `sdp` as the publisher's remote answer
    RemoteCandidate,  // add `candidate` to the publisher (`to_publisher`) or the subscriber
    TrackPublished,   // the server accepted the track request `cid` as `track_sid`
    TrackRefused,     // the server refused the track request `cid` (`text` says why)
    Left,             // the server ends the session: `text` is the reason
  };
  Kind kind = Kind::Joined;
  std::string sdp;
  std::uint32_t offer_id = 0;
  std::map<std::string, std::string> mid_to_track;  // of a subscriber offer
  bool to_publisher = false;
  std::string candidate_json;
  std::string cid;
  std::string track_sid;
  std::string text;
  int ping_interval_s = 0;
};

class RoomModel {
 public:
  // `log` gets one line per kind of message the engine does not act on (once each).
  explicit RoomModel(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

  // Handles one binary frame of the signal connection. Page events go to `events`.
  std::vector<Action> handle(const std::string& frame, std::vector<Json>& events);
  std::vector<Action> handle(const livekit::SignalResponse& response, std::vector<Json>& events);

  bool joined() const { return joined_; }
  const ParticipantRecord& local() const { return local_; }
  const std::map<std::string, ParticipantRecord>& remotes() const { return remotes_; }  // by identity
  // The identity that owns a published track, or empty.
  std::string owner_of_track(const std::string& track_sid) const;
  // The source of a remote track ("unknown" when the track is not known).
  std::string source_of_track(const std::string& track_sid) const;
  // The whole room for the page: {"local": participant, "participants": [...]}.
  Json snapshot() const;

 private:
  void apply_participant(const livekit::ParticipantInfo& info, std::vector<Json>& events);
  void note_once(const std::string& kind, const std::string& text);

  std::function<void(const std::string&)> log_;
  bool joined_ = false;
  ParticipantRecord local_;
  std::map<std::string, ParticipantRecord> remotes_;
  std::map<std::string, std::uint32_t> versions_;  // participant sid -> last version applied
  std::vector<std::string> speakers_;
  std::set<std::string> noted_;
};

// Requests to the server, as binary frames.
std::string offer_request(const std::string& sdp, std::uint32_t id);
std::string answer_request(const std::string& sdp, std::uint32_t id);
std::string trickle_request(const std::string& candidate_json, bool publisher);
std::string add_track_request(const std::string& cid, const std::string& name, bool muted);
std::string mute_request(const std::string& track_sid, bool muted);
std::string leave_request();
std::string ping_request(std::int64_t now_ms);

}  // namespace vesmaro::voice
