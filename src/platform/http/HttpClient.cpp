/*
 * Builds both main-queue paths on the virtual send() and holds the process-wide client.
 * sendToMain() posts the whole completion, while exchange() reads the answer where send()
 * completes and posts only the delivery.
 */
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

HttpClient::RequestId HttpClient::exchange(std::unique_ptr<HttpExchange> exchange) {
  // std::function needs a copyable callable, so the exchange becomes shared; the posted delivery
  // then keeps it alive too.
  std::shared_ptr<HttpExchange> shared(std::move(exchange));
  auto answered = [shared](HttpResult result) {
    if (shared->answered(std::move(result))) dispatchMain([shared] { shared->deliver(); });
  };
  auto built = shared->request();
  if (auto* failure = std::get_if<HttpFailure>(&built)) {
    answered(std::move(*failure));
    // Nothing was sent, so no id from send() exists; answered() has already run on the calling
    // thread.
    return 0;
  }
  return send(std::move(std::get<HttpRequest>(built)), std::move(answered));
}

std::shared_ptr<HttpClient> httpClient() { return installed().get(); }

void setHttpClient(std::shared_ptr<HttpClient> client) { installed().set(std::move(client)); }

void shutdownHttpClient() {
  // With no client yet, there is nothing to stop.
  if (auto client = installed().existing()) client->shutdown();
}

}  // namespace zorvan::platform
