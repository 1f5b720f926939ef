#include "auth/social/ZorvanSNManager.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanSNManager";
}

std::vector<std::shared_ptr<ZorvanSocialAdapterProtocol>> ZorvanSNManager::all() const {
  return {apple(), facebook(), ok(), vk(), yandex()};
}

void ZorvanSNManager::authorize(bool isBinding, ZorvanSNType type, Result callback) {
  StandInJournal::record(kService, "authorize", std::to_string(static_cast<int>(type)));
  std::shared_ptr<ZorvanSocialAdapterProtocol> adapter;
  switch (type) {
    case ZorvanSNType::facebook: adapter = facebook(); break;
    case ZorvanSNType::vk: adapter = vk(); break;
    case ZorvanSNType::ok: adapter = ok(); break;
    case ZorvanSNType::apple: adapter = apple(); break;
    case ZorvanSNType::yandex: adapter = yandex(); break;
    case ZorvanSNType::tarvo:
    case ZorvanSNType::guest: return;  // not a provider: nothing runs and nothing answers
  }
  adapter->authorize(isBinding, std::move(callback));
}

void ZorvanSNManager::logoutAll() {
  StandInJournal::record(kService, "logoutAll");
  for (auto& adapter : all()) adapter->logout();
}

void ZorvanSNManager::openURL(const platform::Url& url) {
  StandInJournal::record(kService, "openURL");
  for (auto& adapter : all()) adapter->openURL(url);
}

bool ZorvanSNManager::didFinishLaunching(platform::Application& application, const std::optional<Value>& options) {
  StandInJournal::record(kService, "didFinishLaunching");
  for (auto& adapter : all()) adapter->didFinishLaunching(application, options);
  return true;
}

void ZorvanSNManager::setClientId(const std::string& clientId) {
  StandInJournal::record(kService, "setClientId", clientId);
  for (auto& adapter : all()) adapter->setClientId(clientId);
}

}  // namespace zorvan
