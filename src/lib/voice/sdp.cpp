/*
 * Reads and edits session descriptions and ICE candidates as plain text. A description is split
 * into lines, grouped by media section where its structure matters, changed line by line and
 * joined again, so lines that match no rule keep their content and order. The candidate functions
 * convert between a `CandidateInit` and the JSON form used for signalling, and pick the address
 * out of a candidate line. There is no shared state, so calls are independent of each other.
 */
#include "lib/voice/sdp.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace vesmaro::voice {
namespace {

// Accepts both CRLF and bare LF. A final line break adds no empty line, but a blank line in the
// middle is kept.
std::vector<std::string> split_lines(std::string_view sdp) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < sdp.size()) {
    std::size_t end = sdp.find('\n', start);
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view line = sdp.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Ends every line with CRLF, including the last, as SDP requires, whatever line ends the input
// had.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Lines grouped by media section: [0] is the session part, then one group per m= line.
std::vector<std::vector<std::string>> sections_of(std::string_view sdp) {
  // Starts with one group so that `groups[0]` exists even for empty input. Later groups open at an
  // m= line, which lets callers read their element 0 without a check.
  std::vector<std::vector<std::string>> groups(1);
  for (auto& line : split_lines(sdp)) {
    if (starts_with(line, "m=")) groups.emplace_back();
    groups.back().push_back(std::move(line));
  }
  return groups;
}

// Gives an empty string when the section has no mid line.
std::string mid_of(const std::vector<std::string>& section) {
  for (const auto& line : section)
    if (starts_with(line, "a=mid:")) return line.substr(6);
  return {};
}

// The stream half of each rewritten msid; the track half comes from the caller's map.
constexpr std::string_view kStreamId = "vesmaro";

}  // namespace

// For "m=audio 9 UDP/TLS/RTP/SAVPF 111" the kind is "audio" and the port 9. Missing words leave
// the fields of `SdpSection` at their defaults.
std::vector<SdpSection> sdp_sections(std::string_view sdp) {
  std::vector<SdpSection> out;
  auto groups = sections_of(sdp);
  for (std::size_t i = 1; i < groups.size(); ++i) {
    SdpSection section;
    auto m = words(std::string_view(groups[i][0]).substr(2));
    if (!m.empty()) section.kind = m[0];
    if (m.size() > 1) section.port = std::atoi(m[1].c_str());
    // SDP treats a section without a direction line as sendrecv, so that is the starting value.
    section.direction = "sendrecv";
    for (const auto& line : groups[i]) {
      if (starts_with(line, "a=mid:")) section.mid = line.substr(6);
      if (line == "a=sendrecv" || line == "a=sendonly" || line == "a=recvonly" || line == "a=inactive")
        section.direction = line.substr(2);
    }
    out.push_back(std::move(section));
  }
  return out;
}

// Makes two edits to an offer: bundle-only sections become ordinary ones, and sections whose mid
// is a key of `track_ids` get that track id in their msid. Sections without an entry keep their
// msid lines, and the session part is copied as it is.
std::string rewrite_publisher_offer(std::string_view sdp, const std::map<std::string, std::string>& track_ids) {
  auto groups = sections_of(sdp);
  std::vector<std::string> out = groups[0];
  for (std::size_t i = 1; i < groups.size(); ++i) {
    auto& section = groups[i];
    bool bundle_only = false;
    // Found in a pass of its own, because the m= line that depends on it comes before the
    // attribute.
    for (const auto& line : section) bundle_only = bundle_only || line == "a=bundle-only";
    auto track = track_ids.find(mid_of(section));
    for (std::size_t j = 0; j < section.size(); ++j) {
      std::string line = section[j];
      if (j == 0 && bundle_only) {
        auto parts = words(line);
        // "m=video 0 UDP/TLS/RTP/SAVPF 96" becomes "m=video 9 UDP/TLS/RTP/SAVPF 96". Port 0
        // without bundle-only means a rejected section, so that one is left alone.
        if (parts.size() > 1 && parts[1] == "0") {
          parts[1] = "9";
          line.clear();
          for (const auto& part : parts) line += (line.empty() ? "" : " ") + part;
        }
      }
      if (line == "a=bundle-only") continue;
      if (track != track_ids.end()) {
        if (starts_with(line, "a=msid:")) continue;  // replaced below, after a=mid
        auto at = line.find(" msid:");
        // The per-SSRC form must name the same track as the a=msid line: "a=ssrc:12 msid:s t"
        // becomes "a=ssrc:12 msid:vesmaro " plus the track id.
        if (starts_with(line, "a=ssrc:") && at != std::string::npos) {
          line = line.substr(0, at) + " msid:" + std::string(kStreamId) + " " + track->second;
        }
      }
      out.push_back(line);
      if (track != track_ids.end() && starts_with(line, "a=mid:")) {
        out.push_back("a=msid:" + std::string(kStreamId) + " " + track->second);
      }
    }
  }
  return join_lines(out);
}

// With the passive role the described side waits and the other end opens the DTLS handshake. Lines
// are compared whole, at session and media level alike, and one that is already passive stays so.
std::string passive_dtls_answer(std::string_view sdp) {
  auto lines = split_lines(sdp);
  for (auto& line : lines) {
    if (line == "a=setup:active" || line == "a=setup:actpass") line = "a=setup:passive";
  }
  return join_lines(lines);
}

std::string candidate_init_json(const CandidateInit& candidate) {
  nlohmann::json json = {{"candidate", candidate.candidate}, {"sdpMLineIndex", candidate.mline}};
  // The key is written even without a mid, as null, rather than being left out.
  json["sdpMid"] = candidate.sdp_mid ? nlohmann::json(*candidate.sdp_mid) : nlohmann::json(nullptr);
  return json.dump();
}

std::optional<CandidateInit> parse_candidate_init(std::string_view text) {
  // The false turns exceptions off: bad JSON gives a discarded value, which the object test below
  // rejects.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto line = json.find("candidate");
  // An empty candidate string, which browsers use to mark the end of candidates, also gives
  // nothing.
  if (line == json.end() || !line->is_string() || line->get<std::string>().empty()) return std::nullopt;
  CandidateInit out;
  out.candidate = line->get<std::string>();
  if (starts_with(out.candidate, "a=")) out.candidate.erase(0, 2);
  auto mid = json.find("sdpMid");
  if (mid != json.end() && mid->is_string()) out.sdp_mid = mid->get<std::string>();
  auto index = json.find("sdpMLineIndex");
  // A negative, fractional or non-numeric index is ignored, and the default of `mline` stays.
  if (index != json.end() && index->is_number_unsigned()) out.mline = index->get<unsigned>();
  return out;
}

std::string candidate_address(std::string_view candidate) {
  if (starts_with(candidate, "a=")) candidate.remove_prefix(2);
  auto parts = words(candidate);
  // Eight words reach through "typ" and the type. In "candidate:1 1 udp 99 X 5000 typ host" word
  // 4, counting from 0, is the address X.
  if (parts.size() < 8 || !starts_with(parts[0], "candidate:")) return {};
  return parts[4];
}

}  // namespace vesmaro::voice
