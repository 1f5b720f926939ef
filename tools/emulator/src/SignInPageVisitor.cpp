/*
 * Signs in through an HTML page as a browser would: it loads the page, takes the form's address
 * and hidden fields, adds login and password and posts them. The caller gets the status and any
 * redirect, or nothing if the address does not parse, the page is not a 200 with a form, or the
 * post gets no answer.
 */
#include "emulator/SignInPageVisitor.h"

#include <httplib.h>

#include <regex>

namespace zorvan::emulator {

namespace {
std::string unescapeHtml(std::string text) {
  // "&amp;" comes last: "&amp;lt;" has to end as "&lt;", and an earlier turn would make it "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::char_traits<char>::length(entity), plain);
    }
  }
  return text;
}
}  // namespace

std::optional<SignInPageVisitor::Result> SignInPageVisitor::signIn(const std::string& pageAddress,
                                                                   const std::string& login,
                                                                   const std::string& password) {
  // Group 1 is the scheme and host, group 2 the path with its query; a fragment is left out.
  static const std::regex origin(R"(^(https?://[^/?#]+)(/[^#]*)?)");
  std::smatch parts;
  if (!std::regex_search(pageAddress, parts, origin)) return std::nullopt;
  const std::string host = parts[1];
  const std::string target = parts[2].matched ? std::string(parts[2]) : "/";

  httplib::Client client(host);
  // The redirect is itself the result, so it must not be followed.
  client.set_follow_location(false);
  auto page = client.Get(target);
  if (!page || page->status != 200) return std::nullopt;

  static const std::regex action(R"re(<form method="post" action="([^"]*)">)re");
  static const std::regex hidden(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
  std::smatch form;
  if (!std::regex_search(page->body, form, action)) return std::nullopt;
  httplib::Params fields;
  for (std::sregex_iterator it(page->body.begin(), page->body.end(), hidden), end; it != end; ++it) {
    fields.emplace((*it)[1], unescapeHtml((*it)[2]));
  }
  fields.emplace("login", login);
  fields.emplace("password", password);

  Result result;
  result.formAddress = host + std::string(form[1]);
  auto answer = client.Post(std::string(form[1]), fields);
  if (!answer) return std::nullopt;
  result.status = answer->status;
  if (answer->has_header("Location")) {
    std::string location = answer->get_header_value("Location");
    // A path gets the host put in front; any other location is passed on as it came.
    result.redirect = location.rfind("/", 0) == 0 ? host + location : location;
  }
  return result;
}

}  // namespace zorvan::emulator
