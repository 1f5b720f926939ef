/*
 * Serves a preset tracking consent status over HTTP and counts how often it is asked for. The
 * mutex guards both, so the answer can be changed between requests.
 */
#include "emulator/TrackingConsentService.h"

namespace zorvan::emulator {

void TrackingConsentService::mount(Routes& routes) {
  routes.add("GET", "/consent/answer", [this](const Request&) {
    std::lock_guard lock(mutex_);
    // Each GET counts as one prompt, whatever the answer is.
    ++prompts_;
    return Response::json(Json{{"status", answer_}});
  });
}

Json TrackingConsentService::settings(const std::string& baseUrl) const {
  return Json{{"trackingConsent", baseUrl + "/consent/answer"}};
}

void TrackingConsentService::setAnswer(const std::string& status) {
  std::lock_guard lock(mutex_);
  answer_ = status;
}

int TrackingConsentService::promptCount() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

}  // namespace zorvan::emulator
