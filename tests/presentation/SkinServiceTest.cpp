/*
 * Loads skins over HTTP from the emulator and checks what the manager makes of real answers,
 * failures and delays. Only the image list comes from a bundle; styles and pictures travel through
 * the emulator. Requests take real time, so results are awaited with waitFor and runUntil instead
 * of a fixed number of queue turns. The image loader and the screen scale are set for the whole
 * process and put back after each test.
 */
#include <gtest/gtest.h>

#include "core/logging/ZorvanLogger.h"
#include "platform/graphics/HttpImageLoader.h"
#include "platform/graphics/Screen.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "support/EmulatorFixture.h"
#include "support/ui/FakeBundle.h"

namespace zorvan::testing {
namespace {

// Downloads through the real loader and counts the answers.
class CountingLoader final : public platform::ImageLoader {
 public:
  explicit CountingLoader(std::shared_ptr<platform::ImageLoader> next) : next_(std::move(next)) {}
  void load(const std::string& url, Completion completion) override {
    next_->load(url,
                [this, completion](std::optional<platform::Image> image, std::optional<platform::ImageLoadError> e) {
                  // Counted before the completion is passed on, within the same turn, so once a
                  // waiting test sees the number the matching completion has run as well.
                  ++answered;
                  completion(std::move(image), std::move(e));
                });
  }
  int answered = 0;  // main queue only

 private:
  std::shared_ptr<platform::ImageLoader> next_;
};

// The skin manager over the real HTTP path, against the emulator's skin service.
class SkinServiceTest : public EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    // With a scale of 2 the requested files end in 2dx.png, the names that the faults and path
    // checks below rely on.
    platform::Screen::main().setScale(2.0);
    loader_ = std::make_shared<CountingLoader>(std::make_shared<platform::HttpImageLoader>(client_));
    platform::setImageLoader(loader_);
    manager_ = std::make_shared<ZorvanSkinManager>(
        std::make_shared<ZorvanJsonDataLoader>(connection_, std::make_shared<FakeBundle>()),
        std::make_shared<ZorvanLogger>());
  }
  void TearDown() override {
    // The manager goes first, then the shared loader, and the base tears its own part down last,
    // since the loader works through its client.
    manager_.reset();
    platform::setImageLoader(nullptr);
    platform::Screen::main().setScale(1.0);
    EmulatorFixture::TearDown();
  }

  // Loads the whole skin and waits until every image has answered.
  std::optional<Error> load(const std::string& skin) {
    bool finished = false;
    std::optional<Error> result;
    manager_->loadFullSkin(skin, [&](const std::optional<Error>& e) {
      result = e;
      finished = true;
    });
    EXPECT_TRUE(waitFor(finished));
    // Once the completion has run, the image map tells how many requests to expect, nine for
    // winter. The requests are counted over the whole test, not for each load.
    runUntil(
        [&] { return imageRequests() >= manager_->images().size() && platform::RunLoop::main().pendingCount() == 0; });
    drainMain();
    return result;
  }
  std::size_t imageRequests() {
    std::size_t n = 0;
    // Matches pictures only: the style's path ends in style.json.
    for (const auto& r : emulator_.requests()) n += r.path.find("dx.png") != std::string::npos;
    return n;
  }
  bool allPictures() {
    for (const auto& [name, view] : manager_->images()) {
      if (!view->image()) return false;
    }
    // An empty map does not count as complete, so a skin whose list was never applied cannot pass.
    return !manager_->images().empty();
  }

  std::shared_ptr<ZorvanSkinManager> manager_;
  std::shared_ptr<CountingLoader> loader_;
};

TEST_F(SkinServiceTest, LoadsTheStyleAndEveryImageOfASkin) {
  EXPECT_FALSE(load("winter"));
  EXPECT_TRUE(manager_->skinNameIsEnable());
  EXPECT_EQ(manager_->jsonColorParameters().at("text_headline"), "21130d");
  EXPECT_EQ(manager_->images().size(), 9u);
  // The wait inside load counts requests, not pictures, so the pictures get a wait of their own.
  EXPECT_TRUE(runUntil([&] { return allPictures(); }));
  const auto& bg = manager_->images().at("bg")->image();
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->size(), (platform::Size{2, 2}));
  bool askedForScale = false;
  for (const auto& r : emulator_.requests()) askedForScale |= r.path == "/skins/ui/winter/uirate_ios/bg2dx.png";
  EXPECT_TRUE(askedForScale);
}

TEST_F(SkinServiceTest, AStyleFailureKeepsTheColoursAndStillLoadsTheImages) {
  load("winter");
  // Set after the first load, so that there are colours to keep when the second style request
  // fails.
  emulator_.setFault("/skins/ui/winter/uirate_ios/style.json", emulator::Fault::error(500, 500, "down"));
  EXPECT_FALSE(load("winter"));
  EXPECT_TRUE(log_->contains("Zorvan error: get color parameters error"));
  EXPECT_EQ(manager_->jsonColorParameters().at("text_headline"), "21130d");
  EXPECT_TRUE(manager_->skinNameIsEnable());
  EXPECT_TRUE(runUntil([&] { return allPictures(); }));
}

TEST_F(SkinServiceTest, ASkinWithoutOneOfItsImagesIsSwitchedOff) {
  // Only two of the nine listed pictures exist here. The flag is lowered when a failure comes in,
  // hence the wait for it below.
  emulator_.skins().setSkin("autumn", emulator::Json{{"text_headline", "000000"}}, {"bg", "icStarExActive"});
  load("autumn");
  EXPECT_TRUE(runUntil([&] { return !manager_->skinNameIsEnable(); }));
  EXPECT_TRUE(log_->contains("Zorvan error: can't load image"));
  EXPECT_TRUE(manager_->images().at("bg")->image());
}

TEST_F(SkinServiceTest, AnUnknownSkinLeavesTheColoursAndFailsItsImages) {
  // No error is reported although the service does not know the skin: the list comes from the
  // bundle, and a failed style does not stop the load.
  EXPECT_FALSE(load("nosuchskin"));
  EXPECT_TRUE(manager_->jsonColorParameters().empty());
  EXPECT_TRUE(runUntil([&] { return !manager_->skinNameIsEnable(); }));
}

TEST_F(SkinServiceTest, ALateFailureOfAReplacedLoadLeavesTheNewSkinOn) {
  // The autumn skin lacks its background, and says so only after a while.
  emulator_.skins().setSkin("autumn", emulator::Json{{"text_headline", "000000"}},
                            {"icStarExActive", "icStarExNormal", "button1BoxLeft", "button1BoxCenter",
                             "button1BoxRight", "button2BoxLeft", "button2BoxCenter", "button2BoxRight"});
  auto slow = emulator::Fault::error(404, 404, "no such image");
  // The delay keeps this failure on its way while winter is loaded over it.
  slow.delay = std::chrono::milliseconds(300);
  emulator_.setFault("/skins/ui/autumn/uirate_ios/bg2dx.png", slow);

  bool autumnApplied = false;
  manager_->loadSkin("rateImages", "autumn", [&](const std::optional<Error>&) { autumnApplied = true; });
  // Waits until autumn's list is applied; the second load would otherwise replace the first before
  // its pictures had been requested.
  ASSERT_TRUE(waitFor(autumnApplied));
  bool winterApplied = false;
  manager_->loadSkin("rateImages", "winter", [&](const std::optional<Error>&) { winterApplied = true; });
  ASSERT_TRUE(waitFor(winterApplied));
  // Nine answers for each of the two loads, autumn's delayed failure among them. Without this wait
  // the checks below could pass before the late failure had arrived.
  ASSERT_TRUE(runUntil([&] { return loader_->answered == 18; }));
  drainMain();
  EXPECT_TRUE(manager_->skinNameIsEnable());
  EXPECT_FALSE(log_->contains("can't load image"));
  EXPECT_TRUE(allPictures());
}

}  // namespace
}  // namespace zorvan::testing
