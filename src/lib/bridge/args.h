#pragma once
// Reading command arguments from the page's argument object. Every helper checks the JSON type exactly
// (no number-to-text or text-to-number coercion) and throws ArgumentError, which the bridge answers with
// its argument error before the command body has done anything.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesmaro::bridge {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace args {

using Json = nlohmann::json;

// Name of a JSON value's type as a page author would say it.
std::string type_name(const Json& v);
[[noreturn]] void fail(std::string_view command, std::string_view key, std::string_view expected, const Json* got);

// Converters: return the value when `v` has the expected shape, else throw with `expected`.
template <class T>
struct Reader;

template <>
struct Reader<std::string> {
  static constexpr const char* kExpected = "a string";
  static bool read(const Json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  }
};
template <>
struct Reader<bool> {
  static constexpr const char* kExpected = "a boolean";
  static bool read(const Json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  }
};
template <>
struct Reader<std::int64_t> {
  static constexpr const char* kExpected = "an integer";
  static bool read(const Json& v, std::int64_t& out);
};
template <>
struct Reader<double> {
  static constexpr const char* kExpected = "a number";
  static bool read(const Json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
  }
};
template <>
struct Reader<Json> {  // any value, including null
  static constexpr const char* kExpected = "a value";
  static bool read(const Json& v, Json& out) {
    out = v;
    return true;
  }
};
template <>
struct Reader<Json::object_t> {
  static constexpr const char* kExpected = "an object";
  static bool read(const Json& v, Json::object_t& out) {
    if (!v.is_object()) return false;
    out = v.get<Json::object_t>();
    return true;
  }
};
template <>
struct Reader<std::vector<std::uint8_t>> {  // list of byte values 0..255
  static constexpr const char* kExpected = "a list of byte values (0-255)";
  static bool read(const Json& v, std::vector<std::uint8_t>& out);
};
template <>
struct Reader<std::vector<std::string>> {
  static constexpr const char* kExpected = "a list of strings";
  static bool read(const Json& v, std::vector<std::string>& out);
};
template <>
struct Reader<std::map<std::string, std::string>> {
  static constexpr const char* kExpected = "an object of strings";
  static bool read(const Json& v, std::map<std::string, std::string>& out);
};

// The argument object itself: a missing or null argument object counts as {}.
inline const Json* find(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

template <class T>
T required(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = find(args, key);
  if (!v || (v->is_null() && !std::is_same_v<T, Json>)) fail(command, key, Reader<T>::kExpected, nullptr);
  T out{};
  if (!Reader<T>::read(*v, out)) fail(command, key, Reader<T>::kExpected, v);
  return out;
}

template <class T>
std::optional<T> optional(const Json& args, std::string_view command, std::string_view key) {
  const Json* v = find(args, key);
  if (!v || v->is_null()) return std::nullopt;
  T out{};
  if (!Reader<T>::read(*v, out)) fail(command, key, Reader<T>::kExpected, v);
  return out;
}

}  // namespace args
}  // namespace vesmaro::bridge
