#pragma once
// The few session description rewrites the room engine needs between GStreamer's webrtcbin and the media
// server, plus the ICE candidate record the signal protocol carries as JSON.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmaro::voice {

// One media section of a description, as far as the engine looks at it.
struct SdpSection {
  std::string kind;  // "audio", "video", "application"
  std::string mid;
  int port = 0;
  std::string direction;  // "sendrecv", "sendonly", "recvonly", "inactive"
};

std::vector<SdpSection> sdp_sections(std::string_view sdp);

// The publisher offer as the server must see it:
//   - a section given port 0 with a=bundle-only (webrtcbin's max-bundle offer) gets port 9 and loses the
//     attribute: the server would read port 0 as a refused section;
//   - each section whose mid is in `track_ids` announces that track id in a=msid (webrtcbin names tracks after
//     its transceivers, and only in a=ssrc lines), which is how the server pairs the section with the track
//     publish request of the same id.
std::string rewrite_publisher_offer(std::string_view sdp, const std::map<std::string, std::string>& track_ids);

// The subscriber answer takes the passive DTLS role, so the server (the offerer, active) starts the
// handshake at once instead of waiting for ours: the first audio arrives about a second sooner.
std::string passive_dtls_answer(std::string_view sdp);

// An ICE candidate as the signal protocol carries it: the JSON of the page's RTCIceCandidateInit.
struct CandidateInit {
  std::string candidate;  // "candidate:..." without "a="
  std::optional<std::string> sdp_mid;
  unsigned mline = 0;
};

std::string candidate_init_json(const CandidateInit& candidate);
// Nothing for text that is not such a JSON object or has no candidate line.
std::optional<CandidateInit> parse_candidate_init(std::string_view json);

// The address of a candidate line ("candidate:1 1 UDP 2015 ADDRESS 5000 typ host"), or empty.
std::string candidate_address(std::string_view candidate);

}  // namespace vesmaro::voice
