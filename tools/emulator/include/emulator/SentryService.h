#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// Sentry's envelope endpoint ("<base>/sentry/api/<project>/envelope/") for one project with one
// public key: the key must come in X-Sentry-Auth (or the query) with sentry_version=7, and the
// envelope is parsed strictly (single-line JSON headers, item lengths, at most one event, the
// event id agreeing between envelope and event). Keeps every event it takes.
class SentryService final : public Service {
 public:
  static constexpr const char* kProjectId = "42";
  static constexpr const char* kPublicKey = "0123456789abcdef0123456789abcdef";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The DSN of the project on this emulator.
  static std::string dsn(const std::string& baseUrl, const std::string& key = kPublicKey);
  std::vector<Json> events() const;
  // The envelopes' headers, in the order they came.
  std::vector<Json> envelopeHeaders() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Json> events_;
  std::vector<Json> headers_;
};

}  // namespace zorvan::emulator
