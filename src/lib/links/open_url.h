#pragma once

#include <string>

namespace vesmaro::links {
// The program that opens a URL in the user's default browser ("xdg-open" here, "open" on macOS).
const char* default_opener_program();

// Starts the program with the URL as its only argument, without a shell, and does not wait for it.
// Throws bridge::Failure("Varsayılan tarayıcı başlatılamadı.") when it cannot be started.
void launch_opener(const std::string& program, const std::string& url);

void open_url_in_default_browser(const std::string& url);

// How open_external_url reaches the browser; the default launches the system opener.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const std::string& normalised_url) = 0;
};
UrlOpener& system_url_opener();

// Checks the URL and hands its normalised form to the opener. Throws bridge::Failure on failure.
void open_external_url(const std::string& url, UrlOpener& opener = system_url_opener());
}  // namespace vesmaro::links
