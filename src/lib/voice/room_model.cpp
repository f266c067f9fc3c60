/*
 * Turns signal messages from a LiveKit server into actions for the caller and events for the page,
 * and builds the request frames that go the other way. `handle` decodes a frame and switches on
 * its message case: connection work comes back as actions, while changes to people are written
 * into the local and remote records and appended to `events`. The join message has to come first,
 * because its local record is what later updates, speaker changes and quality reports are compared
 * with. The request builders at the end touch none of this state.
 */
#include "lib/voice/room_model.h"

#include <algorithm>

namespace vesmaro::voice {

// A source outside the four named ones, including one a newer server might add, reaches the page
// as "unknown" instead of failing.
std::string source_name(livekit::TrackSource source) {
  switch (source) {
    case livekit::CAMERA: return "camera";
    case livekit::MICROPHONE: return "microphone";
    case livekit::SCREEN_SHARE: return "screen_share";
    case livekit::SCREEN_SHARE_AUDIO: return "screen_share_audio";
    default: return "unknown";
  }
}

std::string quality_name(livekit::ConnectionQuality quality) {
  switch (quality) {
    case livekit::EXCELLENT: return "excellent";
    case livekit::GOOD: return "good";
    case livekit::POOR: return "poor";
    case livekit::LOST: return "lost";
    default: return "unknown";
  }
}

Json to_json(const ParticipantRecord& participant, bool is_local) {
  Json tracks = Json::array();
  for (const auto& track : participant.tracks) {
    tracks.push_back({{"sid", track.sid}, {"kind", track.kind}, {"source", track.source}, {"muted", track.muted}});
  }
  return {{"sid", participant.sid},
          {"identity", participant.identity},
          {"name", participant.name},
          {"isLocal", is_local},
          {"tracks", tracks},
          {"connectionQuality", participant.quality},
          {"isSpeaking", participant.speaking}};
}

namespace {

// Fills just what the server's participant info is read for. Quality, speaking and level stay at
// their defaults, so a caller replacing an existing record must carry those over, as
// `apply_participant` does.
ParticipantRecord record_of(const livekit::ParticipantInfo& info) {
  ParticipantRecord record;
  record.sid = info.sid();
  record.identity = info.identity();
  record.name = info.name();
  for (const auto& track : info.tracks()) {
    // Any track type other than VIDEO is recorded as "audio".
    record.tracks.push_back(
        {track.sid(), track.type() == livekit::VIDEO ? "video" : "audio", source_name(track.source()), track.muted()});
  }
  return record;
}

std::string leave_text(const livekit::LeaveRequest& leave) {
  switch (leave.reason()) {
    case livekit::CLIENT_INITIATED: return "client_initiated";
    case livekit::DUPLICATE_IDENTITY: return "duplicate_identity";
    case livekit::SERVER_SHUTDOWN: return "server_shutdown";
    case livekit::PARTICIPANT_REMOVED: return "participant_removed";
    case livekit::ROOM_DELETED: return "room_deleted";
    case livekit::STATE_MISMATCH: return "state_mismatch";
    case livekit::JOIN_FAILURE: return "join_failure";
    case livekit::SIGNAL_CLOSE: return "signal_close";
    case livekit::ROOM_CLOSED: return "room_closed";
    default: return "unknown";
  }
}

std::string frame_of(const livekit::SignalRequest& request) { return request.SerializeAsString(); }

Action action_of(Action::Kind kind) {
  Action action;
  action.kind = kind;
  return action;
}

}  // namespace

// `kind` is the key for repeats and `text` is what gets logged, so two texts under one kind give a
// single line. The kind is marked as noted even when no log function is set.
void RoomModel::note_once(const std::string& kind, const std::string& text) {
  if (!noted_.insert(kind).second) return;
  if (log_) log_(text);
}

// Scans the remote people in identity order and stops at the first match. The local participant's
// own tracks are not searched, so their sids give an empty string.
std::string RoomModel::owner_of_track(const std::string& track_sid) const {
  for (const auto& [identity, participant] : remotes_) {
    for (const auto& track : participant.tracks)
      if (track.sid == track_sid) return identity;
  }
  return {};
}

std::string RoomModel::source_of_track(const std::string& track_sid) const {
  for (const auto& [identity, participant] : remotes_) {
    for (const auto& track : participant.tracks)
      if (track.sid == track_sid) return track.source;
  }
  return "unknown";
}

// Remote people come out sorted by identity, the order of the map, not by when they joined.
Json RoomModel::snapshot() const {
  Json participants = Json::array();
  for (const auto& [identity, participant] : remotes_) participants.push_back(to_json(participant, false));
  return {{"local", to_json(local_, true)}, {"participants", participants}};
}

// Merges one server description of a person into the model. It compares with `local_` to tell self
// from others, so `local_` must already be filled in.
void RoomModel::apply_participant(const livekit::ParticipantInfo& info, std::vector<Json>& events) {
  // Updates may arrive out of order: an older version of someone never overwrites a newer one.
  auto seen = versions_.find(info.sid());
  // With version 7 stored, 6 and a repeated 7 are dropped and 8 is applied. Version 0 skips the
  // check and is always applied.
  if (seen != versions_.end() && info.version() != 0 && info.version() <= seen->second) return;
  // Recorded before the disconnect branch and kept after the person leaves, so a late, older
  // update for the same sid cannot bring them back.
  versions_[info.sid()] = info.version();
  const bool is_local = info.sid() == local_.sid || info.identity() == local_.identity;
  if (info.state() == livekit::ParticipantInfo_State_DISCONNECTED) {
    // The local record survives a disconnect notice; the end of the own session is reported
    // through the Left action instead.
    if (is_local) return;
    // The event depends on something having been erased, so a departure of someone the model did
    // not hold stays silent.
    if (remotes_.erase(info.identity())) events.push_back({{"type", "participantLeft"}, {"identity", info.identity()}});
    return;
  }
  ParticipantRecord record = record_of(info);
  // For a new remote person the index operator creates an empty record here, which the lines below
  // then read as the previous state.
  ParticipantRecord& target = is_local ? local_ : remotes_[info.identity()];
  record.quality = target.identity.empty() ? "unknown" : target.quality;
  // Speaking state and level arrive in separate messages. Without this copy, a mere mute or rename
  // would make a person who is talking look silent until the next speaker change.
  record.speaking = target.speaking;
  record.level = target.level;
  target = std::move(record);
  events.push_back({{"type", "participant"}, {"participant", to_json(target, is_local)}});
}

// A frame that does not parse changes nothing and yields no actions; the failure is logged once,
// however many such frames follow.
std::vector<Action> RoomModel::handle(const std::string& frame, std::vector<Json>& events) {
  livekit::SignalResponse response;
  if (!response.ParseFromString(frame)) {
    note_once("undecodable", "a signal message from the media server does not decode; dropped");
    return {};
  }
  return handle(response, events);
}

// Updates the model and returns the connection work in `actions`. `events` is appended to and not
// cleared, so the caller decides when a batch starts.
std::vector<Action> RoomModel::handle(const livekit::SignalResponse& response, std::vector<Json>& events) {
  using R = livekit::SignalResponse;
  std::vector<Action> actions;
  switch (response.message_case()) {
    case R::kJoin: {
      const auto& join = response.join();
      // Must precede the loop over the others, since `apply_participant` compares sid and identity
      // with `local_`. The local person gets no event here, whereas each accepted other
      // participant does.
      local_ = record_of(join.participant());
      versions_[local_.sid] = join.participant().version();
      for (const auto& other : join.other_participants()) apply_participant(other, events);
      joined_ = true;
      Action action = action_of(Action::Kind::Joined);
      // A missing or non-positive interval falls back to 5 seconds, so the caller does not get a
      // zero ping period.
      action.ping_interval_s = join.ping_interval() > 0 ? join.ping_interval() : 5;
      actions.push_back(std::move(action));
      break;
    }
    case R::kOffer: {
      Action action = action_of(Action::Kind::SubscriberOffer);
      action.sdp = response.offer().sdp();
      action.offer_id = response.offer().id();
      for (const auto& [mid, track] : response.offer().mid_to_track_id()) action.mid_to_track[mid] = track;
      actions.push_back(std::move(action));
      break;
    }
    case R::kAnswer: {
      Action action = action_of(Action::Kind::PublisherAnswer);
      action.sdp = response.answer().sdp();
      actions.push_back(std::move(action));
      break;
    }
    case R::kTrickle: {
      Action action = action_of(Action::Kind::RemoteCandidate);
      // Passed on as the JSON text the server sent; it is not parsed here.
      action.candidate_json = response.trickle().candidateinit();
      action.to_publisher = response.trickle().target() == livekit::PUBLISHER;
      actions.push_back(std::move(action));
      break;
    }
    case R::kUpdate:
      for (const auto& info : response.update().participants()) apply_participant(info, events);
      break;
    case R::kTrackPublished: {
      Action action = action_of(Action::Kind::TrackPublished);
      action.cid = response.track_published().cid();
      action.track_sid = response.track_published().track().sid();
      actions.push_back(std::move(action));
      break;
    }
    case R::kRequestResponse: {
      const auto& answer = response.request_response();
      // Success needs no action at this point: an accepted track is announced by its own
      // TrackPublished message.
      if (answer.reason() == livekit::RequestResponse_Reason_OK) break;
      if (answer.has_add_track()) {
        Action action = action_of(Action::Kind::TrackRefused);
        action.cid = answer.add_track().cid();
        action.text = answer.message();
        actions.push_back(std::move(action));
      } else {
        // The message text is part of the key, so each different refusal is logged once.
        note_once("refused:" + answer.message(), "the media server refused a request: " + answer.message());
      }
      break;
    }
    case R::kLeave: {
      Action action = action_of(Action::Kind::Left);
      // No page event is appended here; the reason travels in the action's text.
      action.text = leave_text(response.leave());
      actions.push_back(std::move(action));
      break;
    }
    case R::kSpeakersChanged: {
      // Changes only: who started or stopped, with levels; the list kept is everyone active.
      for (const auto& info : response.speakers_changed().speakers()) {
        // Speakers are matched by sid, while the remote map is keyed by identity, hence the scan.
        // An unknown sid is skipped.
        ParticipantRecord* who = nullptr;
        if (info.sid() == local_.sid) who = &local_;
        for (auto& [identity, participant] : remotes_)
          if (participant.sid == info.sid()) who = &participant;
        if (!who) continue;
        who->speaking = info.active();
        who->level = info.level();
      }
      // The list is rebuilt from the stored flags because the message names just those who
      // changed. If A was speaking and B starts, the message may hold B alone, yet the event lists
      // both.
      std::vector<const ParticipantRecord*> active;
      if (local_.speaking) active.push_back(&local_);
      for (const auto& [identity, participant] : remotes_)
        if (participant.speaking) active.push_back(&participant);
      // Loudest first: levels 0.2 and 0.5 come out as 0.5, 0.2. Equal levels keep the order of
      // insertion, the local person first and then remotes by identity, so ties do not jump about.
      std::stable_sort(active.begin(), active.end(), [](auto* a, auto* b) { return a->level > b->level; });
      Json identities = Json::array();
      for (auto* participant : active) identities.push_back(participant->identity);
      events.push_back({{"type", "speakers"}, {"identities", identities}});
      break;
    }
    case R::kConnectionQuality:
      for (const auto& update : response.connection_quality().updates()) {
        ParticipantRecord* who = update.participant_sid() == local_.sid ? &local_ : nullptr;
        for (auto& [identity, participant] : remotes_)
          if (participant.sid == update.participant_sid()) who = &participant;
        if (!who) continue;
        auto quality = quality_name(update.quality());
        // The page hears of a quality only when its name changes, so repeated reports cause no
        // traffic.
        if (who->quality == quality) continue;
        who->quality = quality;
        events.push_back({{"type", "quality"}, {"identity", who->identity}, {"quality", quality}});
      }
      break;
    case R::kPong:
    case R::kPongResp: break;
    case R::kRoomUpdate:
      note_once("roomUpdate", "room updates (metadata, counts) are not used by the room engine");
      break;
    default:
      // Keyed by case number, so each unhandled message type is logged once. A response with no
      // message set also lands here, as case 0.
      note_once("case:" + std::to_string(response.message_case()),
                "the room engine does not handle signal message " + std::to_string(response.message_case()));
  }
  return actions;
}

// `id` numbers the offer. For the opposite direction, `answer_request` takes the id that `handle`
// stored in `offer_id`, which ties an answer to its offer.
std::string offer_request(const std::string& sdp, std::uint32_t id) {
  livekit::SignalRequest request;
  auto* offer = request.mutable_offer();
  offer->set_type("offer");
  offer->set_sdp(sdp);
  offer->set_id(id);
  return frame_of(request);
}

std::string answer_request(const std::string& sdp, std::uint32_t id) {
  livekit::SignalRequest request;
  auto* answer = request.mutable_answer();
  answer->set_type("answer");
  answer->set_sdp(sdp);
  answer->set_id(id);
  return frame_of(request);
}

// `publisher` names the peer connection the candidate belongs to, the same distinction that
// `to_publisher` makes for incoming ones.
std::string trickle_request(const std::string& candidate_json, bool publisher) {
  livekit::SignalRequest request;
  request.mutable_trickle()->set_candidateinit(candidate_json);
  request.mutable_trickle()->set_target(publisher ? livekit::PUBLISHER : livekit::SUBSCRIBER);
  return frame_of(request);
}

// `cid` is the caller's own name for the track. The server's reply repeats it, in TrackPublished
// with the assigned sid or in TrackRefused, so it should be unique among pending requests.
std::string add_track_request(const std::string& cid, const std::string& name, bool muted) {
  livekit::SignalRequest request;
  auto* add = request.mutable_add_track();
  add->set_cid(cid);
  add->set_name(name);
  add->set_type(livekit::AUDIO);
  add->set_source(livekit::MICROPHONE);
  add->set_muted(muted);
  add->set_disable_dtx(false);
  return frame_of(request);
}

// Takes the sid the server assigned, not the `cid`, so it can be built only once TrackPublished
// has arrived.
std::string mute_request(const std::string& track_sid, bool muted) {
  livekit::SignalRequest request;
  request.mutable_mute()->set_sid(track_sid);
  request.mutable_mute()->set_muted(muted);
  return frame_of(request);
}

std::string leave_request() {
  livekit::SignalRequest request;
  request.mutable_leave()->set_reason(livekit::CLIENT_INITIATED);
  request.mutable_leave()->set_action(livekit::LeaveRequest_Action_DISCONNECT);
  return frame_of(request);
}

std::string ping_request(std::int64_t now_ms) {
  livekit::SignalRequest request;
  request.set_ping(now_ms);
  return frame_of(request);
}

}  // namespace vesmaro::voice
