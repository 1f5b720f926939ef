#include "support/web/BrowserVisit.h"

#include <strings.h>

#include <chrono>
#include <future>
#include <memory>
#include <variant>

namespace zorvan::testing {

std::optional<platform::HttpResponse> visitPage(platform::HttpClient& client, const std::string& address) {
  auto answer = std::make_shared<std::promise<platform::HttpResult>>();
  auto result = answer->get_future();
  platform::HttpRequest request;
  request.url = address;
  request.headers.emplace_back("Accept", "text/html");
  client.send(std::move(request), [answer](platform::HttpResult r) { answer->set_value(std::move(r)); });
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  auto r = result.get();
  if (auto* response = std::get_if<platform::HttpResponse>(&r)) return *response;
  return std::nullopt;
}

std::optional<std::string> headerOf(const platform::HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace zorvan::testing
