#include "platform/http/HttpClient.h"

#include "platform/http/CurlHttpClient.h"
#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {

namespace {
ProcessInstance<HttpClient>& installed() {
  static auto* instance = new ProcessInstance<HttpClient>([] { return std::make_shared<CurlHttpClient>(); });
  return *instance;
}
}  // namespace

std::shared_ptr<HttpClient> httpClient() { return installed().get(); }

void setHttpClient(std::shared_ptr<HttpClient> client) { installed().set(std::move(client)); }

void shutdownHttpClient() {
  if (auto client = installed().existing()) client->shutdown();
}

}  // namespace zorvan::platform
