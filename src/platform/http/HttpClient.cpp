#include "platform/http/HttpClient.h"

#include "platform/http/CurlHttpClient.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {

namespace {
ProcessInstance<HttpClient>& installed() {
  static auto* instance = new ProcessInstance<HttpClient>([] { return std::make_shared<CurlHttpClient>(); });
  return *instance;
}
}  // namespace

HttpClient::RequestId HttpClient::sendToMain(HttpRequest request, Completion completion) {
  return send(std::move(request), [completion = std::move(completion)](HttpResult result) mutable {
    dispatchMain([completion = std::move(completion), result = std::move(result)]() mutable {
      if (completion) completion(std::move(result));
    });
  });
}

std::shared_ptr<HttpClient> httpClient() { return installed().get(); }

void setHttpClient(std::shared_ptr<HttpClient> client) { installed().set(std::move(client)); }

void shutdownHttpClient() {
  if (auto client = installed().existing()) client->shutdown();
}

}  // namespace zorvan::platform
