/*
 * Builds the identity once from compile-time macros and returns it by reference.
 */
#include "lib/identity.h"

namespace vesmaro {
const AppIdentity& app_identity() {
  static const AppIdentity identity{VESMARO_PRODUCT_NAME, VESMARO_IDENTIFIER, VESMARO_VERSION};
  return identity;
}
}  // namespace vesmaro
