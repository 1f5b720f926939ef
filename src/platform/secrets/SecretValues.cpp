#include "platform/secrets/SecretValues.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace zorvan::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::deque<std::string> sessionTokens;  // newest first
  std::map<std::string, std::size_t> scoped;  // value -> scopes holding it
  std::shared_ptr<const std::vector<std::string>> snapshot = std::make_shared<const std::vector<std::string>>();

  // Under the lock.
  void publish() {
    std::vector<std::string> values(sessionTokens.begin(), sessionTokens.end());
    for (const auto& [value, holders] : scoped) values.push_back(value);
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    snapshot = std::make_shared<const std::vector<std::string>>(std::move(values));
  }
};

// Never destroyed: log lines may be written while the process ends.
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

bool worthKeeping(const std::string& value) { return value.size() >= SecretValues::kMinimumLength; }

}  // namespace

void SecretValues::setSessionToken(const std::optional<std::string>& token) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!token || !worthKeeping(*token)) return;
  if (!r.sessionTokens.empty() && r.sessionTokens.front() == *token) return;
  r.sessionTokens.erase(std::remove(r.sessionTokens.begin(), r.sessionTokens.end(), *token), r.sessionTokens.end());
  r.sessionTokens.push_front(*token);
  if (r.sessionTokens.size() > kSessionTokens) r.sessionTokens.pop_back();
  r.publish();
}

SecretValues::Scope::Scope(std::vector<std::string> values) {
  for (auto& value : values) {
    if (worthKeeping(value)) values_.push_back(std::move(value));
  }
  if (values_.empty()) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& value : values_) ++r.scoped[value];
  r.publish();
}

SecretValues::Scope::~Scope() {
  if (values_.empty()) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& value : values_) {
    auto it = r.scoped.find(value);
    if (it != r.scoped.end() && --it->second == 0) r.scoped.erase(it);
  }
  r.publish();
}

std::shared_ptr<const std::vector<std::string>> SecretValues::current() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.snapshot;
}

}  // namespace zorvan::platform
