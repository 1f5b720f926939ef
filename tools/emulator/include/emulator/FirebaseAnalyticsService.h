#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/FirebaseProject.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// Firebase Analytics over the Measurement Protocol ("<base>/ga/mp/collect" and its validating
// twin "<base>/ga/debug/mp/collect"). Both refuse a request without the project's app id and the
// stream's secret. Collect answers 204 to any well-formed body, as the service does, and keeps it
// with what the validator finds wrong in it, so tests see a client that breaks the protocol's
// limits; the validating endpoint answers those findings as "validationMessages".
class FirebaseAnalyticsService final : public Service {
 public:
  static constexpr const char* kApiSecret = "mp-secret-0123456789";

  explicit FirebaseAnalyticsService(std::shared_ptr<const FirebaseProject> project);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The bodies collected, in the order they came.
  std::vector<Json> requests() const;
  // Every collected event ({"name", "params"}), in order.
  std::vector<Json> events() const;
  // The validator's findings over everything collected: empty while the client keeps the rules.
  std::vector<Json> validationMessages() const;
  void clear();

  // The protocol's naming rules and limits applied to one body.
  static std::vector<Json> validate(const Json& body);

 private:
  const std::shared_ptr<const FirebaseProject> project_;
  mutable std::mutex mutex_;
  std::vector<Json> requests_;
  std::vector<Json> messages_;
};

}  // namespace zorvan::emulator
