/*
 * Routes a sign-in to the adapter of its kind and passes application events to the adapters in
 * turn. Errors on their way back to the caller are recorded for crash reporting first. No state of
 * an attempt is kept here.
 */
#include "auth/social/ZorvanSNManager.h"

namespace zorvan {
namespace {

const char* kindName(ZorvanSNType type) {
  switch (type) {
    case ZorvanSNType::facebook: return "facebook";
    case ZorvanSNType::vk: return "vkontakte";
    case ZorvanSNType::ok: return "odnoklassniki";
    case ZorvanSNType::apple: return "apple";
    case ZorvanSNType::yandex: return "yandex";
    case ZorvanSNType::tarvo: return "zorvan";
    case ZorvanSNType::guest: return "none";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "none";
}

}  // namespace

std::vector<std::shared_ptr<ZorvanSocialAdapterProtocol>> ZorvanSNManager::all() const {
  return {apple(), facebook(), ok(), vk(), yandex()};
}

void ZorvanSNManager::authorize(bool isBinding, ZorvanSNType type, Result callback) {
  auto crash = crash_.get();
  // Logged before the kind is examined, so the kinds that are not providers leave an entry too.
  crash->crashLog("Zorvan", std::string(kindName(type)) + " authorize");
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
  // The closure captures the crash reporter and not the manager, so it does not depend on the
  // manager's lifetime. Errors are recorded even when the callback is empty.
  adapter->authorize(isBinding, [crash, callback = std::move(callback)](const std::optional<ZorvanToken>& token,
                                                                        const std::optional<Error>& error) {
    if (error) crash->recordError(*error);
    if (callback) callback(token, error);
  });
}

void ZorvanSNManager::logoutAll() {
  for (auto& adapter : all()) adapter->logout();
}

void ZorvanSNManager::openURL(const platform::Url& url) {
  for (auto& adapter : all()) adapter->openURL(url);
}

// One adapter answering false does not stop the rest: without a Facebook app id, OK and VK are
// still launched.
bool ZorvanSNManager::didFinishLaunching(platform::Application& application, const std::optional<Value>& options) {
  for (auto& adapter : all()) adapter->didFinishLaunching(application, options);
  return true;
}

void ZorvanSNManager::setClientId(const std::string& clientId) {
  for (auto& adapter : all()) adapter->setClientId(clientId);
}

}  // namespace zorvan
