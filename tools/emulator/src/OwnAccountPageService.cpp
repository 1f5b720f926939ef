/*
 * Serves a sign-in page and turns a correct login into a redirect to a blank page whose query
 * carries the access token. The GET page copies its query parameters into hidden inputs, so the
 * following POST brings them back together with the login and password. Accounts and the redirect
 * variant are set from within the process and share one mutex with the request handlers.
 */
#include "emulator/OwnAccountPageService.h"

#include "HtmlText.h"

namespace zorvan::emulator {

namespace {
const std::string kPrefix = "/id";

std::string hidden(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + escapeHtml(value) + "\">\n";
}

// An empty message leaves out the error paragraph, so the first page and the page after a failed
// login share this form.
std::string form(const std::map<std::string, std::string>& fields, const std::string& message) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>\n"
      "<h1>Sign in</h1>\n";
  if (!message.empty()) html += "<p class=\"error\">" + escapeHtml(message) + "</p>\n";
  html += "<form method=\"post\" action=\"" + kPrefix + "/session/signin\">\n";
  for (const auto& [name, value] : fields) html += hidden(name, value);
  html +=
      "<input type=\"text\" name=\"login\"><input type=\"password\" name=\"password\">\n"
      "<button type=\"submit\">Sign in</button>\n</form>\n</body></html>\n";
  return html;
}
}  // namespace

void OwnAccountPageService::mount(Routes& routes) {
  routes.add("GET", kPrefix + "/session/signup", [this](const Request& r) { return page(r); });
  routes.add("POST", kPrefix + "/session/signin", [this](const Request& r) { return signIn(r); });
  routes.add("GET", kPrefix + "/blank.*", [](const Request&) { return Response::text(""); });
}

Json OwnAccountPageService::settings(const std::string& baseUrl) const {
  return Json{{"signUp", baseUrl + kPrefix}, {"signUpBlank", baseUrl + kPrefix + "/blank"}};
}

void OwnAccountPageService::addUser(const std::string& login, const std::string& password) {
  std::lock_guard lock(mutex_);
  passwords_[login] = password;
}

void OwnAccountPageService::setRedirect(Redirect redirect) {
  std::lock_guard lock(mutex_);
  redirect_ = redirect;
}

Response OwnAccountPageService::page(const Request& request) const {
  auto clientId = request.queryItem("client_id");
  if (!clientId || clientId->empty()) return Response::text("client_id is required", "text/plain", 400);
  std::map<std::string, std::string> fields;
  for (const char* name : {"device_id", "client_id", "is_binding", "device_name"}) {
    fields[name] = request.queryItem(name).value_or("");
  }
  return Response::text(form(fields, ""));
}

Response OwnAccountPageService::signIn(const Request& request) {
  // Reading a field with operator[] adds an empty one when it is missing, so an absent login is
  // handled like an empty login.
  auto fields = formFields(request.body);
  const std::string login = fields["login"];
  Redirect redirect;
  {
    std::lock_guard lock(mutex_);
    auto known = passwords_.find(login);
    if (login.empty() || known == passwords_.end() || known->second != fields["password"]) {
      // The form is shown again with the remaining fields as hidden inputs. Without these two
      // lines the rejected login and password would be among them, next to the visible inputs of
      // the same names.
      fields.erase("login");
      fields.erase("password");
      return Response::text(form(fields, "Wrong login or password"));
    }
    // Copied while the lock is held, so the account call below runs without it and a concurrent
    // setRedirect() can't change this answer.
    redirect = redirect_;
  }
  // Only the exact text "true" counts as binding; a missing or different value means false.
  auto issued = accounts_->signInOwnAccount(login, fields["device_id"], fields["is_binding"] == "true");
  // Relative, as the site answers: the browser resolves it against the page.
  std::string location = kPrefix + "/blank";
  switch (redirect) {
    case Redirect::withToken:
      location += "?access_token=" + issued.accessToken + "&expires=" + std::to_string(issued.expires) +
                  "&expires_in=" + std::to_string(issued.expiresIn);
      break;
    case Redirect::withoutToken:
      location += "?expires=" + std::to_string(issued.expires);
      break;
    case Redirect::withoutQuery:
      break;
  }
  Response response(302, "text/html", "");
  response.headers.emplace_back("Location", location);
  return response;
}

}  // namespace zorvan::emulator
