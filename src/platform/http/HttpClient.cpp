#include "platform/http/HttpClient.h"

#include <mutex>

#include "platform/http/CurlHttpClient.h"

namespace zorvan::platform {

namespace {
std::mutex& clientMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<HttpClient>& currentClient() {
  static auto* c = new std::shared_ptr<HttpClient>;
  return *c;
}
}  // namespace

std::shared_ptr<HttpClient> httpClient() {
  std::lock_guard lock(clientMutex());
  if (!currentClient()) currentClient() = std::make_shared<CurlHttpClient>();
  return currentClient();
}

void setHttpClient(std::shared_ptr<HttpClient> client) {
  std::lock_guard lock(clientMutex());
  currentClient() = std::move(client);
}

void shutdownHttpClient() {
  std::shared_ptr<HttpClient> client;
  {
    std::lock_guard lock(clientMutex());
    client = currentClient();
  }
  if (client) client->shutdown();
}

}  // namespace zorvan::platform
