// Prints the host's content policy for a service origin, one line, so that the browser build's policy
// (web/contentPolicy.ts) can be compared with it: web/contentPolicy.test.ts builds and runs this.
//   print_policy <service origin> <production|development>
#include <cstdio>
#include <string>

#include "lib/policy/policy.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: print_policy <service origin> <production|development>\n");
    return 2;
  }
  const std::string mode = argv[2];
  if (mode != "production" && mode != "development") {
    std::fprintf(stderr, "unknown mode %s\n", argv[2]);
    return 2;
  }
  vesmaro::policy::Inputs inputs{argv[1], {}, mode == "development"};
  std::printf("%s\n", vesmaro::policy::content_policy(inputs).c_str());
  return 0;
}
