#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// Addresses of the publisher's services. Compiled-in defaults; a JSON settings file named by the
// environment variable ZORVAN_SETTINGS overrides any of them for a run (tests and the demo point
// them at the local emulator).
struct ServiceAddresses {
  std::string accountDev;      // account service, development; ends with "/api/"
  std::string accountProd;     // account service, production; ends with "/api/"
  std::string portalDev;       // portal service, development; ends with "/"
  std::string portalProd;      // portal service, production; ends with "/"
  std::string geoip;           // geo-IP service, full address whose path is "/geoip"
  std::string billingDev;      // billing service, development; ends with "/"
  std::string billingProd;     // billing service, production; ends with "/"
  std::string monitoring;      // monitoring service; ends with "/"
  std::string parameters;      // parameter service; "api/get/<name>_ios_params" is appended
  std::string skins;           // skin service: style files and images per skin name; ends with "/ui/"
  std::string signUp;          // own-account sign-in service base (no trailing "/")
  std::string signUpBlank;     // the sign-in service's blank result page
  std::string documents;       // the publisher's documents page: the licence agreement when none is configured
  std::string store;           // the application store's server behind the platform's store; ends with "/"
  std::string webStore;        // the publisher's web store; "<language>/mobile/<project>" is appended; ends with "/"
  std::string payStation;      // the web pay station's page; "?token=" and the payment token are appended
  // Outside services (each ends with "/"). The Firebase hosts serve every app; the app itself is
  // named by the application's GoogleService-Info.plist.
  std::string firebaseAnalytics;    // Measurement Protocol: "mp/collect" is appended
  std::string firebaseRemoteConfig; // Remote Config: "v1/projects/<project>/namespaces/firebase:fetch"
  std::string firebaseInstallations; // Installations: "v1/projects/<project>/installations"
  std::string firebaseAuth;         // Identity Toolkit: "v1/accounts:signUp"
  std::string firebaseSecureToken;  // Secure Token: "v1/token"
  std::string adjust;               // Adjust server-to-server events and sessions: "event", "session"
  std::string adjustApp;            // Adjust attribution: "attribution"
  std::string tiktok;               // TikTok Events API: "open_api/v1.3/event/track/"
  std::string crashReports;         // crash ingestion service: "api/reports" is appended
  // The Realtime Database's address in place of the GoogleService-Info.plist's DATABASE_URL;
  // empty: the plist's. No trailing "/".
  std::string firebaseDatabase;
  // The push sender that registers the device and delivers its messages ("register", "events");
  // empty: no push sender, so no registration token arrives.
  std::string pushSender;
  std::string appStore;        // the App Store's host, for the write-review link of the rate window
  std::string helpSite;        // the help site's domain: the help page is https://<locale>.<helpSite>/help
  // Sign-in providers: each service's base address, and the redirect address the game registers
  // as its URL scheme ("{id}" stands for the provider's application id, the bundle id for Apple).
  std::string okConnect;       // OK: "/oauth/authorize" is appended
  std::string vkId;            // VK ID: "/authorize", "/oauth2/auth", "/oauth2/logout"
  std::string vkRedirect;
  std::string yandexOauth;     // Yandex ID: "/authorize"
  std::string yandexRedirect;
  std::string facebookWww;     // Facebook Login: "/v18.0/dialog/oauth"
  std::string facebookRedirect;
  std::string appleId;         // Sign in with Apple: "/auth/authorize"
  // Apple posts its answer to the game's own https page (the configuration's AppleRedirectURI),
  // which relays it to this address of the application.
  std::string appleRedirect;

  // The built-in production and development hosts.
  static ServiceAddresses defaults();
  // Defaults overridden by the keys of a JSON object (the field names above); unknown keys are
  // ignored. A plain http address is refused (logged, the default kept) except for geoip and
  // for loopback hosts.
  static ServiceAddresses fromJson(const Value& overrides);
};

// The addresses in effect: loaded once from the defaults and ZORVAN_SETTINGS.
ServiceAddresses serviceAddresses();
// One address in effect, without copying the others (for example `&ServiceAddresses::store`).
std::string serviceAddress(std::string ServiceAddresses::*field);
// Whether every publisher service (account, portal, geo-IP, billing, monitoring, parameters, skins)
// is on a loopback host, so that no network is needed to reach them. Kept with the addresses: no
// copy, no lock once they are loaded.
bool publisherServicesAreLocal();
// Replaces them for the rest of the process (tests, the demo); none reloads from the environment.
void setServiceAddresses(std::optional<ServiceAddresses> addresses);

}  // namespace zorvan
