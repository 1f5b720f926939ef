/*
 * Drives an HTTP client the way a browser would, blocking until each answer arrives. Page loads
 * and form posts both go through one waiting helper. The remaining functions work on what came
 * back, pulling a self-submitting form or a header out of it.
 */
#include "support/web/BrowserVisit.h"

#include <strings.h>

#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <variant>

namespace zorvan::testing {

namespace {

std::string unescapeHtml(std::string text) {
  // The ampersand entity comes last so that text is decoded only once: "&amp;lt;" ends as "&lt;",
  // not "<".
  const std::pair<const char*, const char*> entities[] = {{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::char_traits<char>::length(entity), plain);
    }
  }
  return text;
}

std::optional<platform::HttpResponse> send(platform::HttpClient& client, platform::HttpRequest request) {
  // The callback shares ownership of the promise, so an answer arriving after the 30-second wait
  // still has a live promise to fulfil.
  auto answer = std::make_shared<std::promise<platform::HttpResult>>();
  auto result = answer->get_future();
  client.send(std::move(request), [answer](platform::HttpResult r) { answer->set_value(std::move(r)); });
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  auto r = result.get();
  if (auto* response = std::get_if<platform::HttpResponse>(&r)) return *response;
  // A result holding something other than a response gives none, just as a timeout does.
  return std::nullopt;
}

}  // namespace

std::optional<platform::HttpResponse> visitPage(platform::HttpClient& client, const std::string& address) {
  platform::HttpRequest request;
  request.url = address;
  request.headers.emplace_back("Accept", "text/html");
  return send(client, std::move(request));
}

std::optional<platform::HttpResponse> submitForm(platform::HttpClient& client, const std::string& address,
                                                 const std::string& body) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = address;
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  // Sent as given, so the caller must already have encoded names and values.
  request.body = body;
  return send(client, std::move(request));
}

std::optional<SelfSubmittingForm> selfSubmittingForm(const std::string& page) {
  // Matches this exact markup, including attribute order and spacing.
  static const std::regex action(
      R"re(<body onload="document.forms\[0\].submit\(\)"><form method="post" action="([^"]*)">)re");
  static const std::regex hidden(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
  std::smatch form;
  if (!std::regex_search(page, form, action)) return std::nullopt;
  SelfSubmittingForm out{unescapeHtml(form[1]), {}};
  for (std::sregex_iterator it(page.begin(), page.end(), hidden), end; it != end; ++it) {
    // Unescaping follows matching because a decoded quote would end the value early.
    out.fields.emplace_back(unescapeHtml((*it)[1]), unescapeHtml((*it)[2]));
  }
  return out;
}

std::optional<std::string> headerOf(const platform::HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    // A matching header with an empty value returns an empty string, not none.
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace zorvan::testing
