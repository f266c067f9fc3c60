#pragma once
// Grant list of a window: the facility operations its pages may invoke as "plugin:<facility>|<op>".

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vesmaro::bridge {

using GrantList = std::map<std::string, std::set<std::string>, std::less<>>;

// The grant list of the window `main`.
const GrantList& main_window_grants();

struct FacilityOp {
  std::string facility;
  std::string op;
};

// "plugin:window|minimize" -> {window, minimize}; nothing for any other shape (including empty parts).
std::optional<FacilityOp> parse_facility_call(std::string_view name);

// Empty when `name` is a facility operation granted by `grants`, else the refusal text that names the
// missing permission. Names that are not facility operations are refused too.
std::string check_facility_grant(std::string_view name, const GrantList& grants, std::string_view window = "main");

}  // namespace vesmaro::bridge
