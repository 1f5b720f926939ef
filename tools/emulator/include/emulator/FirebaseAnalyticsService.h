#pragma once

#include <cstdint>
#include <functional>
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
// limits; the validating endpoint answers those findings as "validationMessages". Each event is
// recorded at its own time: its "timestamp_micros", else the request's, else the time it came; an
// event dated more than 72 hours back is dropped without a word, as the service drops it.
class FirebaseAnalyticsService final : public Service {
 public:
  static constexpr const char* kApiSecret = "mp-secret-0123456789";
  static constexpr std::int64_t kMaxBackdatingMicros = 72LL * 3600 * 1'000'000;
  using NowMicros = std::function<std::int64_t()>;

  explicit FirebaseAnalyticsService(std::shared_ptr<const FirebaseProject> project);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The bodies collected, in the order they came.
  std::vector<Json> requests() const;
  // Every collected event ({"name", "params", "timestamp_micros"}), in order, each with the time
  // it was recorded at.
  std::vector<Json> events() const;
  // The validator's findings over everything collected: empty while the client keeps the rules.
  std::vector<Json> validationMessages() const;
  void clear();

  // The service's clock (Unix microseconds); the system's by default. Tests that run the library
  // on a clock of their own give the service the same one.
  void setClock(NowMicros nowMicros);

  // The protocol's naming rules and limits applied to one body arriving at that time.
  static std::vector<Json> validate(const Json& body, std::int64_t nowMicros);

 private:
  std::int64_t now() const;

  const std::shared_ptr<const FirebaseProject> project_;
  mutable std::mutex mutex_;
  NowMicros nowMicros_;
  std::vector<Json> requests_;
  std::vector<Json> events_;
  std::vector<Json> messages_;
};

}  // namespace zorvan::emulator
