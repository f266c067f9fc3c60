/*
 * Converts JSON arguments to C++ values and words the errors for those that do not fit. A reader
 * only reports false on a wrong shape; the templates in the header then call `fail`, which throws.
 * On false the output may be partly filled and must not be used.
 */
#include "lib/bridge/args.h"

#include <cmath>
#include <limits>

namespace vesmaro::bridge::args {

std::string type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unreadable value";
  }
}

// A null `got` produces the "missing" wording. `required` also passes null when the page sent an
// explicit null for a type other than Json.
void fail(std::string_view command, std::string_view key, std::string_view expected, const Json* got) {
  std::string text = "invalid argument `" + std::string(key) + "` of `" + std::string(command) + "`: ";
  if (!got) {
    text += "missing (expected " + std::string(expected) + ")";
  } else {
    text += "expected " + std::string(expected) + ", got " + type_name(*got);
  }
  throw ArgumentError(text);
}

bool Reader<std::int64_t>::read(const Json& v, std::int64_t& out) {
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  // Pages send every number as a double; accept whole ones that fit exactly.
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 3.0 is read as 3, while 2.5 is refused because truncation changes it. The limit is 2^53,
    // above which doubles can no longer represent every integer.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0) return false;
    out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}

bool Reader<std::vector<std::uint8_t>>::read(const Json& v, std::vector<std::uint8_t>& out) {
  if (!v.is_array()) return false;
  out.clear();
  out.reserve(v.size());
  for (const auto& item : v) {
    // Items go through the integer reader, so 7.0 counts as byte 7, while 7.5, -1 and 256 each
    // reject the whole list.
    std::int64_t n = 0;
    if (!Reader<std::int64_t>::read(item, n) || n < 0 || n > 255) return false;
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return true;
}

bool Reader<std::vector<std::string>>::read(const Json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const auto& item : v) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool Reader<std::map<std::string, std::string>>::read(const Json& v, std::map<std::string, std::string>& out) {
  if (!v.is_object()) return false;
  out.clear();
  // One value that is not a string rejects the whole object; an empty object is accepted.
  for (const auto& [k, item] : v.items()) {
    if (!item.is_string()) return false;
    out.emplace(k, item.get<std::string>());
  }
  return true;
}

}  // namespace vesmaro::bridge::args
