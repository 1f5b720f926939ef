/*
 * Runs the skin manager with its outside answers under the test's control: styles come from a
 * table, the image list from a bundle and the pictures from a fake loader. A full load asks for
 * the style, then reads the list, then requests the pictures; its completion runs once the list
 * has been dealt with, and a picture that fails later can still switch the skin off. The tests
 * watch the enabled flag, the colours, the image map and the log. Much of this happens on later
 * turns of the main queue or on a worker, so a load has to be followed by a drain or by settle
 * before its results are read. Several tests overlap two loads to show that only the newer one may
 * change the skin.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Executor.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

// Answers GETs from a table on the main queue's next turn, like the real connection.
class TableConnection final : public ZorvanHttpConnectionProtocol {
 public:
  // Keyed by the full address; each answer is a body and an error. An address that is not in the
  // table is answered with a 404 error, so a test only lists what should succeed or fail in a
  // particular way.
  std::map<std::string, std::pair<std::optional<Value>, std::optional<Error>>> answers;
  std::vector<std::string> requested;

  // Every request has to be a plain GET without token or parameters. The address is recorded
  // before the answer is chosen, so requests that end in the default 404 are listed too.
  void execute(const std::string& address, const std::optional<std::string>& token,
               const std::optional<Value>& parameters, const std::string& method, Result result) override {
    EXPECT_FALSE(token);
    EXPECT_FALSE(parameters);
    EXPECT_EQ(method, "GET");
    requested.push_back(address);
    auto found = answers.find(address);
    auto answer = found != answers.end()
                      ? found->second
                      : std::pair{std::optional<Value>{}, std::optional(Error::make(404, "missing"))};
    // Holds copies of the callback and the answer, so a delivery kept back for later does not
    // depend on the table staying unchanged.
    auto deliver = [result, answer] { result(answer.first, answer.second); };
    if (hold) {
      held.push_back(deliver);
    } else {
      platform::RunLoop::main().post(deliver);
    }
  }
  // While set, answers wait in `held` until the test delivers them, in any order.
  bool hold = false;
  // Kept in the order of the requests: held[0] answers the first one made while `hold` was set.
  std::vector<std::function<void()>> held;
  void upload(const std::string&, const std::optional<std::string>&, const std::string&, UploadResult) override {}
};

// Sets a known skin address for the whole process and takes it back afterwards. The manager is
// built last, on top of the connection, and tests may replace it through useBundle.
class SkinManagerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    addresses_ = ServiceAddresses::defaults();
    addresses_.skins = "https://skins.example.test/ui/";
    setServiceAddresses(addresses_);
    connection_ = std::make_shared<TableConnection>();
    useBundle(std::make_shared<FakeBundle>());
  }
  void TearDown() override {
    // The manager is released before the queue is drained, so that leftover callbacks run while
    // the test's service addresses are still in place.
    manager_.reset();
    drainMain();
    setServiceAddresses(std::nullopt);
    UiFixture::TearDown();
  }

  // Builds a new manager, so flag, colours and images start afresh, while the connection with its
  // answers and recorded requests is kept.
  void useBundle(std::shared_ptr<FakeBundle> bundle) {
    manager_ = std::make_shared<ZorvanSkinManager>(std::make_shared<ZorvanJsonDataLoader>(connection_, bundle),
                                                   std::make_shared<ZorvanLogger>());
  }
  // Lets the bundle's list (read off the main thread) come back and everything after it run.
  void settle() {
    // One round is not enough, because work on the main queue can start work on the worker and the
    // other way round. In a full load the first round delivers the style, which starts the reading
    // of the list; the second brings the list back and requests the pictures; the third leaves
    // room for what follows from them.
    for (int i = 0; i < 3; ++i) {
      platform::globalExecutor().waitIdle();
      drainMain();
    }
  }
  std::string image(const std::string& skin, const std::string& name) {
    return ZorvanSkinManager::imageAddress(skin, name);
  }
  // The names have to match the list in the default bundle: an image missing here would stay
  // without its answer and the skin would not be complete.
  void answerAllImages(const std::string& skin) {
    for (const auto& name : {"icStarExActive", "icStarExNormal", "bg", "button1BoxLeft", "button1BoxCenter",
                             "button1BoxRight", "button2BoxLeft", "button2BoxCenter", "button2BoxRight"}) {
      // Each picture carries its own address as its source. The bytes are the same for all of
      // them, so the source is what tells winter's background from spring's.
      images_->answer(image(skin, name), *platform::Image::fromData(png(), 1, image(skin, name)));
    }
  }
  static std::vector<std::uint8_t> png() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 4, 0, 0, 0, 4};
  }

  ServiceAddresses addresses_;
  std::shared_ptr<TableConnection> connection_;
  std::shared_ptr<ZorvanSkinManager> manager_;
};

TEST_F(SkinManagerTest, AddressesFollowTheSkinAndTheScreenScale) {
  const struct {
    std::optional<double> scale;
    int bucket;
  } cases[] = {{std::nullopt, 0}, {1.0, 1}, {1.09, 1}, {1.1, 0}, {1.9, 0}, {1.91, 2}, {2.0, 2}, {2.99, 2}, {3.0, 3}};
  // The accepted band around a whole scale is narrow below 2 and wide above it: 1.09 still counts
  // as 1, 1.1 and 1.9 fall to 0, and everything tried from 1.91 to 2.99 counts as 2. An unknown
  // scale gives 0 as well; the -1 only labels it in a failure message.
  for (const auto& c : cases) {
    platform::Screen::main().setScale(c.scale);
    EXPECT_EQ(ZorvanSkinManager::screenScaleBucket(), c.bucket) << c.scale.value_or(-1);
  }
  // The loop leaves the scale at 3, so it is set again. The bucket goes into the image's file
  // name, bg plus 2 plus dx.png, while the style's address has no scale in it.
  platform::Screen::main().setScale(2.0);
  EXPECT_EQ(ZorvanSkinManager::styleAddress("winter"), "https://skins.example.test/ui/winter/uirate_ios/style.json");
  EXPECT_EQ(image("winter", "bg"), "https://skins.example.test/ui/winter/uirate_ios/bg2dx.png");
}

TEST_F(SkinManagerTest, TheStyleReplacesTheColoursOnlyWhenItIsADictionaryOfTexts) {
  const std::string style = ZorvanSkinManager::styleAddress("winter");
  int completions = 0;
  // The order of the rows matters: the first one sets the colours, and the two bad answers after
  // it are expected to leave exactly those in place.
  const struct {
    const char* name;
    std::optional<Value> body;
    std::optional<Error> error;
    std::map<std::string, std::string> colours;
    const char* logged;
  } cases[] = {
      {"good",
       Value{{"text_headline", "ffffff"}, {"text_subline", "706863"}},
       std::nullopt,
       {{"text_headline", "ffffff"}, {"text_subline", "706863"}},
       nullptr},
      {"failure",
       std::nullopt,
       Error::make(500, "down"),
       {{"text_headline", "ffffff"}, {"text_subline", "706863"}},
       "Zorvan error: get color parameters error description-down, kode-500"},
      {"not texts",
       Value{{"text_headline", 5}},
       std::nullopt,
       {{"text_headline", "ffffff"}, {"text_subline", "706863"}},
       "Zorvan error: get color parameters error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, because the comparison below is with the whole log.
    log_->clear();
    connection_->answers[style] = {c.body, c.error};
    manager_->loadStyle("winter", [&] { ++completions; });
    drainMain();
    EXPECT_EQ(manager_->jsonColorParameters(), c.colours);
    // A null text means that the row makes no claim about the log.
    if (c.logged) {
      EXPECT_EQ(log_->lines(), std::vector<std::string>{c.logged});
    }
  }
  // One completion for each row: a failed or malformed style still calls back, so a caller waiting
  // for it can go on.
  EXPECT_EQ(completions, 3);
}

TEST_F(SkinManagerTest, TheImageListTurnsTheSkinOnAndTheImagesArriveLater) {
  answerAllImages("winter");
  std::vector<std::optional<Error>> finished;
  manager_->loadSkin("rateImages", "winter", [&](const std::optional<Error>& e) { finished.push_back(e); });
  settle();
  // Exactly one call, and an assertion because the next line reads the first element.
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_FALSE(finished[0]);
  EXPECT_TRUE(manager_->skinNameIsEnable());
  ASSERT_EQ(manager_->images().size(), 9u);
  const auto& bg = manager_->images().at("bg");
  ASSERT_TRUE(bg->image());
  EXPECT_EQ(bg->image()->source(), image("winter", "bg"));
}

TEST_F(SkinManagerTest, OneFailedImageTurnsTheSkinOff) {
  answerAllImages("winter");
  // Set after the general answers, so for this one address the failure takes the place of the
  // picture.
  images_->fail(image("winter", "bg"), {404, "gone"});
  manager_->loadSkin("rateImages", "winter", nullptr);
  settle();
  EXPECT_FALSE(manager_->skinNameIsEnable());
  EXPECT_TRUE(log_->contains("Zorvan error: can't load image description-gone, kode-404"));
  // The failed image keeps its entry in the map, only without a picture, and the images that did
  // load keep theirs.
  EXPECT_FALSE(manager_->images().at("bg")->image());
  EXPECT_TRUE(manager_->images().at("icStarExActive")->image());
}

TEST_F(SkinManagerTest, AMissingListOrSkinNameFinishesWithTheErrorAndLeavesTheFlag) {
  TempDirectory dir;
  dir.write("rateImages.json", R"({"a": "star", "b": "star", "c": "bg"})");
  // The two rows fail for different reasons: the empty name comes with a list that exists, and
  // "winter" comes with a list that does not. The first character of the name tells them apart
  // below.
  for (const char* skin : {"", "winter"}) {
    SCOPED_TRACE(skin);
    useBundle(std::make_shared<FakeBundle>(dir.path()));
    // A new manager is made for each row, so the flag is raised by hand first; only then can the
    // check show that the failed load did not lower it.
    manager_->setSkinNameIsEnable(true);
    std::optional<Error> finished;
    bool called = false;
    manager_->loadSkin(*skin ? "noSuchList" : "rateImages", skin, [&](const std::optional<Error>& e) {
      called = true;
      finished = e;
    });
    settle();
    EXPECT_TRUE(called);
    EXPECT_TRUE(log_->contains("Zorvan error: skinName is empty or error of parse json file"));
    EXPECT_TRUE(manager_->skinNameIsEnable()) << "left as it was";
    EXPECT_TRUE(manager_->images().empty());
    // The code is checked only for the missing list.
    if (*skin) {
      EXPECT_EQ(finished->code(), -3001);
    }
  }
  // Two entries naming the same image give one view.
  manager_->loadSkin("rateImages", "winter", nullptr);
  settle();
  // The manager from the last row still reads the directory written above. Its three entries name
  // star, star and bg, which leaves two images.
  EXPECT_EQ(manager_->images().size(), 2u);
}

TEST_F(SkinManagerTest, AReplacedLoadCanNoLongerChangeTheSkin) {
  // Requests without a prepared answer now wait until release. Only spring has answers, so
  // winter's pictures are still pending when spring replaces it.
  images_->holdUnanswered(true);
  answerAllImages("spring");
  std::vector<std::string> finished;
  manager_->loadSkin("rateImages", "winter", [&](const std::optional<Error>&) { finished.push_back("winter"); });
  settle();
  manager_->loadSkin("rateImages", "spring", [&](const std::optional<Error>&) { finished.push_back("spring"); });
  settle();
  // Winter's completion runs too, because its list had been applied before the second load began.
  EXPECT_EQ(finished, (std::vector<std::string>{"winter", "spring"}));
  images_->release();  // the winter images fail only now
  settle();
  EXPECT_TRUE(manager_->skinNameIsEnable()) << "late failures of the replaced load are ignored";
  EXPECT_FALSE(log_->contains("can't load image"));
  EXPECT_EQ(manager_->images().at("bg")->image()->source(), image("spring", "bg"));

  // Two loads started back to back: only the second one's list is applied.
  manager_->loadSkin("rateImages", "winter", nullptr);
  manager_->loadSkin("rateImages", "spring", nullptr);
  settle();
  EXPECT_EQ(manager_->images().at("bg")->image()->source(), image("spring", "bg"));
  EXPECT_TRUE(manager_->skinNameIsEnable());
}

TEST_F(SkinManagerTest, TwoFullLoadsAnsweringOutOfOrderLeaveTheNewerSkinWhole) {
  answerAllImages("winter");
  answerAllImages("spring");
  // Each style uses its skin's name as the colour, so the value left at the end says whose style
  // was applied.
  connection_->answers[ZorvanSkinManager::styleAddress("winter")] = {Value{{"text_headline", "winter"}}, std::nullopt};
  connection_->answers[ZorvanSkinManager::styleAddress("spring")] = {Value{{"text_headline", "spring"}}, std::nullopt};
  connection_->hold = true;
  std::vector<std::string> finished;
  manager_->loadFullSkin("winter", [&](const std::optional<Error>&) { finished.push_back("winter"); });
  manager_->loadFullSkin("spring", [&](const std::optional<Error>&) { finished.push_back("spring"); });
  // Both requests have gone out although the queue has not been drained: loadFullSkin asks for the
  // style within the call itself.
  ASSERT_EQ(connection_->held.size(), 2u);
  connection_->held[1]();  // spring's style first
  settle();
  connection_->held[0]();  // then winter's, late
  settle();

  // The replaced load still calls back, after the newer one, so its caller is not left waiting; it
  // just changes nothing.
  EXPECT_EQ(finished, (std::vector<std::string>{"spring", "winter"}));
  EXPECT_EQ(manager_->jsonColorParameters().at("text_headline"), "spring");
  EXPECT_TRUE(manager_->skinNameIsEnable());
  ASSERT_EQ(manager_->images().size(), 9u);
  EXPECT_EQ(manager_->images().at("bg")->image()->source(), image("spring", "bg"));
  // Winter's late style must not lead to any picture requests either.
  for (const auto& address : images_->requested()) {
    EXPECT_EQ(address.find("/winter/"), std::string::npos) << "the replaced load asked for " << address;
  }
}

TEST_F(SkinManagerTest, TheSkinNameIsOnePathSegmentOfTheAddress) {
  platform::Screen::main().setScale(2.0);
  // Spaces, slashes, question marks and hashes are percent-encoded, so they cannot split the path
  // or begin a query or fragment. Dots inside a longer name stay as they are, but a name that is
  // just "." or ".." has them encoded, since a path would read it as a step.
  const struct {
    const char* name;
    const char* segment;
  } cases[] = {{"winter", "winter"}, {"a b/../c", "a%20b%2F..%2Fc"}, {"..", "%2E%2E"}, {".", "%2E"}, {"x?y#z", "x%3Fy%23z"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZorvanSkinManager::styleAddress(c.name),
              std::string("https://skins.example.test/ui/") + c.segment + "/uirate_ios/style.json");
    EXPECT_EQ(image(c.name, "bg"), std::string("https://skins.example.test/ui/") + c.segment + "/uirate_ios/bg2dx.png");
  }
}

TEST_F(SkinManagerTest, TheGameSwitchesSkinsOnlyInTheSampleApplication) {
  answerAllImages("spring");
  connection_->answers[ZorvanSkinManager::styleAddress("spring")] = {Value{{"text_headline", "000000"}}, std::nullopt};
  {
    // Lives only in this block, so the game's identifier is gone before the sample's is set. The
    // answers for spring are already prepared, yet nothing may be requested or logged.
    TestApplication game(Value{{"CFBundleIdentifier", "com.example.game"}});
    manager_->updateSkin("spring");
    settle();
    EXPECT_TRUE(connection_->requested.empty());
    EXPECT_TRUE(log_->lines().empty());
  }
  TestApplication sample(Value{{"CFBundleIdentifier", "com.tarvo.sample"}});
  manager_->updateSkin("spring");
  settle();
  EXPECT_TRUE(manager_->skinNameIsEnable());
  EXPECT_EQ(manager_->jsonColorParameters().at("text_headline"), "000000");
  EXPECT_TRUE(log_->contains("Zorvan update skin finished"));

  log_->clear();
  // The name "sample" switches the skin off within the call, which is why no settle comes before
  // the checks.
  manager_->updateSkin("sample");
  EXPECT_FALSE(manager_->skinNameIsEnable());
  EXPECT_EQ(log_->lines(), std::vector<std::string>{"Zorvan update skin finished"});
}

}  // namespace
}  // namespace zorvan::testing
