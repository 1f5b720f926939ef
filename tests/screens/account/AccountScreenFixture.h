#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/ZorvanBundle.h"
#include "core/logging/ZorvanLogger.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/application/ResourceBundle.h"
#include "platform/device/Locale.h"
#include "presentation/color/ColorFromHex.h"
#include "presentation/RouterFixture.h"
#include "sdk/facade/FacadeTesting.h"
#include "support/RecordingAnalytics.h"
#include "support/facade/RecordingDiagnostics.h"
#include "support/screens/RecordingAuthorizeService.h"
#include "support/screens/ScreenRouterFake.h"
#include "telemetry/logs/ZorvanLogCollector.h"

namespace zorvan::testing {

// A log capture whose offer to share is only noted.
class NotingLogCollector final : public ZorvanLogCollector {
 public:
  explicit NotingLogCollector(std::shared_ptr<std::vector<std::string>> journal) : journal_(std::move(journal)) {}
  void sendLogs() override { journal_->push_back("sendLogs"); }

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

// The captured log file lives in a folder of the test's choice.
class FolderLogRedirector final : public ZorvanLogRedirector {
 public:
  std::string getPathDirectory(const std::string& fileName) const override { return "/documents/" + fileName; }
};

// A connection that notes each upload and keeps its completion for the test to answer.
class NotingConnection final : public ZorvanHttpConnectionProtocol {
 public:
  explicit NotingConnection(std::shared_ptr<std::vector<std::string>> journal) : journal_(std::move(journal)) {}
  void execute(const std::string& address, const std::optional<std::string>&, const std::optional<Value>&,
               const std::string& method, Result) override {
    journal_->push_back(method + " " + address);
  }
  void upload(const std::string& address, const std::optional<std::string>& token, const std::string& filePath,
              UploadResult result) override {
    journal_->push_back("upload " + address + " " + token.value_or("-") + " " + filePath);
    uploadResult = std::move(result);
  }
  UploadResult uploadResult;

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

class ProductionConfig final : public ZorvanConfigProtocol {
 public:
  bool isDevMode() override { return false; }
};

// An account screen over the game, with every collaborator noting its calls into one journal:
// router, sign-in service, analytics ("event <name>"), log capture, log upload, and the facade's
// account commands (which reach the same sign-in service and analytics).
class AccountScreenFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    facade_ = installFreshFacade();
    journal_ = std::make_shared<std::vector<std::string>>();
    router_ = std::make_shared<ScreenRouterFake>(journal_);
    auth_ = std::make_shared<RecordingAuthorizeService>(journal_);
    bundle_ = std::make_shared<FakeBundle>();
    config_ = std::make_shared<FakeJsonConfig>();
    storage_ = std::make_shared<MemoryStorage>();
    connection_ = std::make_shared<NotingConnection>(journal_);
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
    container_->registerService<ZorvanAuthorizeServiceProtocol>([a = auth_](Container&) { return a; });
    useBundle(bundle_);
    container_->registerService<ZorvanJsonConfigProtocol>([c = config_](Container&) { return c; });
    container_->registerService<ZorvanStorageDataProtocol>([s = storage_](Container&) { return s; });
    container_->registerService<ZorvanLoggerProtocol>([](Container&) { return std::make_shared<ZorvanLogger>(); });
    container_->registerService<ZorvanAnalytics>([j = journal_](Container&) {
      return std::make_shared<RecordingAnalytics>([j](const std::string& call) {
        if (call.rfind("trackEvent ", 0) == 0) j->push_back("event " + call.substr(11));
      });
    });
    container_->registerService<ZorvanLogCollector>(
        [j = journal_](Container&) { return std::make_shared<NotingLogCollector>(j); });
    container_->registerService<ZorvanLogRedirector>(
        [](Container&) { return std::make_shared<FolderLogRedirector>(); });
    container_->registerService<ZorvanApiAuth>([c = connection_](Container&) {
      return std::make_shared<ZorvanApiAuth>(std::make_shared<ProductionConfig>(), c);
    });
    container_->registerService<ZorvanSentryProtocol>(
        [](Container&) { return std::make_shared<RecordingSentry>(std::make_shared<Timeline>()); });
  }

  void TearDown() override {
    // The fakes keep the last actions they were handed, and those hold the screens' models.
    router_->lastAction = nullptr;
    router_->lastCancelAction = nullptr;
    auth_->flashTokenResult = nullptr;
    connection_->uploadResult = nullptr;
    platform::setLocaleOverride(std::nullopt);
    facade_.reset();
    resetFacade();
    UiFixture::TearDown();
  }

  // From now on texts come from the library's own string tables, in this language.
  void useResourceBundle(const std::string& locale) {
    platform::setLocaleOverride(locale);
    realBundle_ = std::make_shared<ZorvanBundle>(platform::resourceBundle());
    useBundle(realBundle_);
  }
  // Screens made from now on read their texts from this bundle.
  void useBundle(std::shared_ptr<ZorvanBundleProtocol> bundle) {
    container_->registerService<ZorvanBundleProtocol>([bundle](Container&) { return bundle; });
  }

  // The library's own router in place of the noting one: screens really come and go.
  std::shared_ptr<ZorvanRouter> useRealRouter() {
    auto router = std::make_shared<ZorvanRouter>();
    container_->registerService<ZorvanRouterProtocol>([router](Container&) { return router; });
    return router;
  }

  static platform::Color hex(const char* text) { return colorFromHex(text).light(); }
  // The first separator line of a screen.
  static ui::NodeRef separator(platform::HostingController& screen) {
    return ui::findFirst(
        screen.rootNode(),
        [](const platform::ui::Node& n) {
          return n.is<platform::ui::ShapeContent>() && n.as<platform::ui::ShapeContent>().shape.name == "CustomLineView";
        },
        screen.environment().colorScheme);
  }
  // The close button's picture.
  static ui::NodeRef closeImage(platform::HostingController& screen) {
    return ui::findFirst(screen.rootNode(), [](const platform::ui::Node& n) {
      return n.is<platform::ui::ImageContent>() && n.as<platform::ui::ImageContent>().image.name() == "icon_close@2x";
    });
  }

  std::vector<std::string> takeJournal() {
    auto out = *journal_;
    journal_->clear();
    return out;
  }

  std::shared_ptr<ZorvanSDKInstance> facade_;
  std::shared_ptr<std::vector<std::string>> journal_;
  std::shared_ptr<ScreenRouterFake> router_;
  std::shared_ptr<RecordingAuthorizeService> auth_;
  std::shared_ptr<FakeBundle> bundle_;
  std::shared_ptr<ZorvanBundle> realBundle_;
  std::shared_ptr<FakeJsonConfig> config_;
  std::shared_ptr<MemoryStorage> storage_;
  std::shared_ptr<NotingConnection> connection_;
};

}  // namespace zorvan::testing
