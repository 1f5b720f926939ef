#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

#include "emulator/AccountService.h"
#include "emulator/AdjustService.h"
#include "emulator/BillingService.h"
#include "emulator/CrashService.h"
#include "emulator/Fault.h"
#include "emulator/FirebaseAnalyticsService.h"
#include "emulator/GeoipService.h"
#include "emulator/Http.h"
#include "emulator/MonitoringService.h"
#include "emulator/OwnAccountPageService.h"
#include "emulator/ParameterService.h"
#include "emulator/PayStationService.h"
#include "emulator/SentryService.h"
#include "emulator/PortalService.h"
#include "emulator/PushSenderService.h"
#include "emulator/IdentityToolkitService.h"
#include "emulator/RealtimeDatabaseService.h"
#include "emulator/InstallationsService.h"
#include "emulator/RemoteConfigService.h"
#include "emulator/SignInProviderService.h"
#include "emulator/SkinService.h"
#include "emulator/StoreService.h"
#include "emulator/TrackingConsentService.h"
#include "emulator/TiktokService.h"

namespace zorvan::emulator {

// A local stand-in for the publisher's services: one HTTP server on loopback that serves each
// service under a path prefix of its own, records every request and can be told to misbehave.
class Emulator {
 public:
  Emulator();
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Listens on 127.0.0.1 (port 0: an ephemeral one) and serves on a thread of its own.
  // Answers the port, or -1 when it cannot listen.
  int start(int port = 0);
  // The same over TLS, with a self-signed certificate that no client trusts (a hostile host).
  int startTls(int port = 0);
  // Ends delays in progress, stops serving and joins the server's threads.
  void stop();
  // Connections served at once (16 unless set before start()); one kept alive and idle holds its
  // thread for a second. Benchmarks that open hundreds of connections raise it.
  void setServerThreads(std::size_t threads) { serverThreads_ = threads; }
  int port() const { return port_; }
  std::string baseUrl() const;

  // The settings that point every service address of the library at this emulator.
  Json settingsJson() const;
  bool writeSettingsFile(const std::string& path) const;

  // Faults by exact path (for example "/account/api/auth/signin").
  void setFault(const std::string& path, Fault fault);
  void clearFaults();

  std::vector<Request> requests() const;
  void clearRequests();
  // Called for every request received, on the server's thread (the program prints them).
  void setRequestObserver(std::function<void(const Request&)> observer);

  AccountService& account() { return *account_; }
  BillingService& billing() { return *billing_; }
  MonitoringService& monitoring() { return *monitoring_; }
  GeoipService& geoip() { return *geoip_; }
  ParameterService& parameters() { return *parameters_; }
  PortalService& portal() { return *portal_; }
  SkinService& skins() { return *skins_; }
  // The Firebase project its Firebase services serve, and those services.
  const FirebaseProject& firebaseProject() const { return *firebaseProject_; }
  InstallationsService& installations() { return *installations_; }
  RemoteConfigService& remoteConfig() { return *remoteConfig_; }
  TrackingConsentService& trackingConsent() { return *trackingConsent_; }
  StoreService& store() { return *store_; }
  PayStationService& payStation() { return *payStation_; }
  CrashService& crashes() { return *crashes_; }
  SentryService& sentry() { return *sentry_; }
  IdentityToolkitService& identityToolkit() { return *identityToolkit_; }
  RealtimeDatabaseService& database() { return *database_; }
  OkProviderService& ok() { return *ok_; }
  YandexProviderService& yandex() { return *yandex_; }
  FacebookProviderService& facebook() { return *facebook_; }
  VkProviderService& vk() { return *vk_; }
  AppleProviderService& apple() { return *apple_; }
  OwnAccountPageService& ownAccountPage() { return *ownAccountPage_; }
  FirebaseAnalyticsService& firebaseAnalytics() { return *firebaseAnalytics_; }
  AdjustService& adjust() { return *adjust_; }
  TiktokService& tiktok() { return *tiktok_; }
  PushSenderService& push() { return *push_; }

 private:
  struct Server;
  struct State;

  int listen(std::unique_ptr<httplib::Server> http, int port, const std::string& scheme);

  std::shared_ptr<AccountService> account_;
  std::shared_ptr<StoreService> store_;  // before billing_, which checks its receipts
  std::shared_ptr<BillingService> billing_;
  std::shared_ptr<PayStationService> payStation_;  // after billing_, whose orders it pays
  std::shared_ptr<MonitoringService> monitoring_;
  std::shared_ptr<GeoipService> geoip_;
  std::shared_ptr<ParameterService> parameters_;
  std::shared_ptr<PortalService> portal_;
  std::shared_ptr<SkinService> skins_;
  std::shared_ptr<const FirebaseProject> firebaseProject_;
  std::shared_ptr<InstallationsService> installations_;  // before remoteConfig_, which asks it
  std::shared_ptr<RemoteConfigService> remoteConfig_;
  std::shared_ptr<TrackingConsentService> trackingConsent_;
  std::shared_ptr<CrashService> crashes_ = std::make_shared<CrashService>();
  std::shared_ptr<SentryService> sentry_ = std::make_shared<SentryService>();
  std::shared_ptr<IdentityToolkitService> identityToolkit_;
  std::shared_ptr<RealtimeDatabaseService> database_;
  std::shared_ptr<OkProviderService> ok_;
  std::shared_ptr<YandexProviderService> yandex_;
  std::shared_ptr<FacebookProviderService> facebook_;
  std::shared_ptr<VkProviderService> vk_;
  std::shared_ptr<AppleProviderService> apple_;
  std::vector<std::shared_ptr<SignInProviderService>> providers_;
  std::shared_ptr<OwnAccountPageService> ownAccountPage_ = std::make_shared<OwnAccountPageService>(account_);
  std::shared_ptr<FirebaseAnalyticsService> firebaseAnalytics_;
  std::shared_ptr<AdjustService> adjust_ = std::make_shared<AdjustService>();
  std::shared_ptr<TiktokService> tiktok_ = std::make_shared<TiktokService>();
  std::shared_ptr<PushSenderService> push_ = std::make_shared<PushSenderService>();
  std::vector<std::shared_ptr<Service>> services_;
  std::unique_ptr<State> state_;
  std::unique_ptr<Server> server_;
  int port_ = -1;
  std::size_t serverThreads_ = 16;
  std::string scheme_ = "http";
};

}  // namespace zorvan::emulator
