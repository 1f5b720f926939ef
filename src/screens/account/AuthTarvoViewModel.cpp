/*
 * Runs a web sign-in from building the page's address to handing a token or an error to the
 * sign-in service. The page's navigations pass through checkNavigation, which ignores them until
 * one reaches the blank address and then parses its query. The timer and ended_ tie the paths
 * together: a redirect, a close or a departure sets ended_, after which neither a time-out nor
 * another redirect is reported.
 */
#include "screens/account/AuthTarvoViewModel.h"

#include <zorvan/ZorvanSDK.h>

#include "core/device/Device.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/text/TemplateFormatter.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan {

namespace {
constexpr double kPageLoadSeconds = 5.0;

// Escapes characters such as "&" and "=", which would otherwise split a value into extra
// parameters.
std::string encoded(const std::string& value) { return platform::percentEncodeQueryComponent(value); }
}  // namespace

AuthTarvoViewModel::AuthTarvoViewModel(bool isBinding, std::optional<std::string> clientId)
    : binding(isBinding), clientId(std::move(clientId)) {
  resolveBundle();
  // This aliasing pointer points at the model but shares ownership with lifetime_, so it does not
  // keep the model alive. A weak reference made from it expires when lifetime_ is destroyed.
  timer_->setDelegate(std::shared_ptr<ZorvanTimerDelegate>(lifetime_, this));
  timer_->setTime(kPageLoadSeconds);
}

AuthTarvoViewModel::~AuthTarvoViewModel() { timer_->stop(); }

std::string AuthTarvoViewModel::signUpUrl() {
  // One sign-in site serves both modes; the flag is asked, as the service expects, and not used.
  (void)config->isDevMode();
  // A missing device or client id becomes an empty value, so its parameter stays in place: without
  // a client id the middle reads "client_id=&is_binding=true" when binding.
  return platform::formatTemplate(
      "%@/session/signup?device_id=%@&client_id=%@&is_binding=%@&device_name=%@",
      {serviceAddresses().signUp, encoded(deviceId().value_or("")), encoded(clientId.value_or("")),
       std::string(binding ? "true" : "false"), encoded(signUpDeviceName())});
}

void AuthTarvoViewModel::didFinishNavigation() {
  timer_->stop();
  isLoaderVisible.send(false);
  logger->verbose("didFinishNavigation");
}

// Sees each navigation but acts only on the blank address; the others return early and leave the
// timer running.
void AuthTarvoViewModel::checkNavigation(const platform::NavigationAction& action) {
  crash->crashLog("Zorvan", "auth tarvo autorize");
  if (!action.request) return;
  const std::string& address = action.request->url;
  (void)config->isDevMode();
  const std::string blank = serviceAddresses().signUp + "/blank";
  // A prefix test, since the redirect's query follows the blank address. An address shorter than
  // the prefix simply compares unequal.
  if (address.compare(0, blank.size(), blank) != 0) return;
  if (ended_) return;  // the page redirects once; a repeat must not sign in twice
  // Set before the dismissal, so a time-out arriving during it is ignored. The result is still
  // delivered below, because those calls do not look at ended_.
  ended_ = true;
  timer_->stop();
  router->dismiss();
  const auto question = address.find('?');
  if (question == std::string::npos) {
    completeWithoutToken("the sign-in page's redirect has no query");
    return;
  }
  std::string query = address.substr(question + 1);
  // Drops a fragment; without "#" find gives npos and substr keeps the whole query.
  query = query.substr(0, query.find('#'));
  const auto pairs = parseQuery(query);
  const auto accessToken = pairs.find("access_token");
  // A missing, empty or "-" token counts as none and ends in an invalid-token error.
  if (accessToken == pairs.end() || accessToken->second.empty() || accessToken->second == "-") {
    completeWithoutToken("the sign-in page's redirect carries no access token");
    return;
  }
  Value urlData = Value::object();
  // All the pairs are passed on, not just the access token.
  for (const auto& [key, value] : pairs) urlData[key] = value;
  auth->authComplete(ZorvanToken::fromUrlData(urlData), std::nullopt);
}

void AuthTarvoViewModel::completeWithoutToken(const std::string& why) {
  logger->verboseError(why, std::nullopt);
  auth->authComplete(std::nullopt, Error::make(ZorvanSDK::errorInvalidToken(), why));
}

// Leaves ended_ unset, so a slow page can still complete the sign-in later.
void AuthTarvoViewModel::timeOut() {
  if (ended_) return;
  auth->authComplete(std::nullopt, Error::make(ZorvanSDK::errorCanceled()));
}

// screenGone runs first, so the timer cannot report a cancellation once the user has closed the
// screen.
void AuthTarvoViewModel::close() {
  screenGone();
  router->dismiss();
  router->showAuthView(false);
}

// May run twice, from close and again from the view's disappearance; the repeat changes nothing.
void AuthTarvoViewModel::screenGone() {
  ended_ = true;
  timer_->stop();
}

std::map<std::string, std::string> AuthTarvoViewModel::parseQuery(const std::string& query) {
  std::map<std::string, std::string> pairs;
  std::size_t start = 0;
  // For "a=1&b=2" (size 7) the parts are "a=1" and "b=2"; start then becomes 8 and the loop ends.
  // An empty query gives one empty part, which is skipped.
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    start = end + 1;
    const auto equals = part.find('=');
    if (equals == std::string::npos) continue;
    // The value stops at a second "=", so "a=b=c" gives "b" for "a".
    const auto second = part.find('=', equals + 1);
    auto key = platform::percentDecode(part.substr(0, equals));
    auto value = platform::percentDecode(
        part.substr(equals + 1, second == std::string::npos ? std::string::npos : second - equals - 1));
    if (!key || !value) continue;
    pairs[*key] = *value;
  }
  return pairs;
}

}  // namespace zorvan
