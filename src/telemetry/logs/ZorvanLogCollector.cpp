/*
 * Redirects the log to a file at the start and later offers that file for sharing. sendLogs()
 * shows an error view if the redirector reports a failure, otherwise a view whose callback opens
 * the sharing view with the file's URL.
 */
#include "telemetry/logs/ZorvanLogCollector.h"

#include <cstdlib>

namespace zorvan {
namespace {

constexpr const char* kDeveloperModeVariable = "OS_ACTIVITY_DT_MODE";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A file URL of an absolute path; bytes outside the unreserved set and "/" are percent-encoded.
std::string fileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Read as unsigned, since a negative char would index outside kHex.
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      // The high half of the byte comes first: a space, 0x20, becomes "%20".
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 0xF]);
    }
  }
  return url;
}

}  // namespace

// Skips blanks, one sign and leading zeros, then judges the next character alone: " +007" and
// "yes" are true, while "-0", "no" and an empty text are false.
bool textBoolValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<Error> ZorvanLogCollector::start() {
  const bool enabled = jsonConfig_->getBool("ZorvanLogCollectorEnabled", true);
  const char* developerMode = std::getenv(kDeveloperModeVariable);
  // No error is answered here either, so an empty result does not prove that redirection started.
  if (!enabled || (developerMode && textBoolValue(developerMode))) return std::nullopt;
  return logRedirector_->start(kLogFileName);
}

void ZorvanLogCollector::sendLogs() {
  auto bundle = bundle_.get();
  const std::string header = bundle->string("attention");
  auto redirector = logRedirector_.get();
  if (auto failure = redirector->getErrorString()) {
    const std::string text = bundle->string("error_sending_logs") + ": \n" + *failure;
    router_->showErrorView(header, text);
    logger_->verboseError("Error sending logs", Error::make(-1, text));
    return;
  }
  const std::string url = fileUrl(redirector->getPathDirectory(kLogFileName));
  // The URL is fixed now, but the weak pointer lets the view outlive the collector; its callback
  // then does nothing.
  router_->showLogCollectorView(header, bundle->string("warning_share_logs"), [weakSelf = weak_from_this(), url] {
    if (auto self = weakSelf.lock()) self->shareLogs(url);
  });
}

void ZorvanLogCollector::shareLogs(const std::string& fileUrl) { router_->showSharingView({Value(fileUrl)}); }

}  // namespace zorvan
