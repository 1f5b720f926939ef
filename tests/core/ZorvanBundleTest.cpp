/*
 * Checks where texts, application keys and JSON files are read from. The bundle test sets up a
 * test application on disk and then reads the same key directly and through the configuration
 * lookup. The loader tests cover two paths: bundle files, whose answer arrives later on the main
 * queue, and remote files, whose answer is handed over by a fake connection. Both loader paths
 * deliver a dictionary only if its values are texts.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ConfigSourceFakes.h"
#include "core/config/ZorvanBundle.h"
#include "core/config/ZorvanJsonConfig.h"
#include "core/config/ZorvanJsonDataLoader.h"
#include "core/storage/ZorvanStorageData.h"
#include "platform/application/ResourceBundle.h"
#include "platform/device/Locale.h"
#include "platform/runtime/RunLoop.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"
#include "telemetry/firebase/ZorvanConfigFirebase.h"

namespace zorvan {
namespace {

class ZorvanBundleTest : public testing::RuntimeFixture {
 protected:
  // The test switches the process to Russian, and later tests must not inherit that.
  void TearDown() override {
    platform::setLocaleOverride(std::nullopt);
    RuntimeFixture::TearDown();
  }
};

TEST_F(ZorvanBundleTest, TextsComeFromTheResourceBundleAndKeysFromTheApplication) {
  testing::TestApplication app(Value{{"CFBundleIdentifier", "com.example.bundle"}, {"ZorvanClientId", "client-7"}},
                               platform::PropertyListFormat::binary);
  // mainPath answers with a path only for a file that exists, so the file is created first. The
  // same name with the extension "json" stays unfound.
  const std::string google = app.applicationDirectory() + "/GoogleService-Info.plist";
  std::ofstream(google) << "<plist/>";

  ZorvanBundle bundle(platform::resourceBundle());
  platform::setLocaleOverride("ru_RU");
  EXPECT_EQ(bundle.string("ads_cancel"), "Не сейчас");
  // A text without a translation comes back as its own key, so a caller gets something to show.
  EXPECT_EQ(bundle.string("not a key"), "not a key");
  EXPECT_EQ(bundle.object("ZorvanClientId"), Value("client-7"));
  EXPECT_FALSE(bundle.object("ZorvanSkinName"));
  EXPECT_EQ(bundle.mainPath("GoogleService-Info", "plist"), google);
  EXPECT_FALSE(bundle.mainPath("GoogleService-Info", "json"));
  // The addresses are compared because getBundle must hand out the bundle it was given and not a
  // copy.
  EXPECT_EQ(&bundle.getBundle(), platform::resourceBundle().get());

  // The configuration lookup reads the same property list.
  container_->registerService<ZorvanBundleProtocol>([](Container&) {
    return std::make_shared<ZorvanBundle>(platform::resourceBundle());
  });
  container_->registerService<ZorvanConfigFirebaseProtocol>([](Container&) {
    return std::make_shared<ZorvanConfigFirebase>();
  });
  // The lookup takes its sources from the container, so they are registered before getString runs.
  // Reading a value needs no HTTP connection, and none is registered.
  container_->registerService<ZorvanStorageDataProtocol>([](Container&) { return std::make_shared<ZorvanStorageData>(); });
  EXPECT_EQ(ZorvanJsonConfig().getString("ZorvanClientId"), "client-7");
}

class ZorvanJsonDataLoaderTest : public testing::RuntimeFixture {
 protected:
  // outside.json lies next to R.bundle and not in it, so a loader that simply joined paths would
  // find it under "../outside". The files are written after loader_ has been built, which works
  // because they are read on loading.
  ZorvanJsonDataLoaderTest() {
    dir_.write("R.bundle/texts.json", R"({"star": "star_gold", "back": "bg"})");
    dir_.write("R.bundle/mixed.json", R"({"star": 1})");
    dir_.write("R.bundle/list.json", R"(["a"])");
    dir_.write("R.bundle/broken.json", R"({"star": )");
    dir_.write("outside.json", R"({"a": "b"})");
  }

  // Holds what a completion received. Both fields may be empty at once: that is the answer for
  // JSON of the wrong shape.
  struct Answer {
    std::optional<Value> dictionary;
    std::optional<Error> error;
    bool onMainThread = false;
  };

  testing::TempDirectory dir_;
  std::shared_ptr<testing::FakeConnection> connection_ = std::make_shared<testing::FakeConnection>();
  // Built from dir_ and connection_, so it has to be declared after them.
  ZorvanJsonDataLoader loader_{
      connection_, std::make_shared<ZorvanBundle>(std::make_shared<platform::Bundle>(dir_ / "R.bundle"))};
};

TEST_F(ZorvanJsonDataLoaderTest, BundleFilesAreReadOffTheCallersThreadAndAnsweredOnTheMainQueue) {
  const Error missing = Error::make(-3001, "File path of json file is not correct!");
  // Valid JSON that isn't a dictionary of texts ("mixed", "list") gives neither a dictionary nor
  // an error. Broken JSON gives code 3840. A name that leads out of the bundle gets the same error
  // as a missing file, although outside.json exists.
  const struct {
    const char* name;
    std::optional<Value> dictionary;
    std::optional<std::int64_t> code;
  } cases[] = {
      {"texts", Value{{"star", "star_gold"}, {"back", "bg"}}, std::nullopt},
      {"mixed", std::nullopt, std::nullopt},
      {"list", std::nullopt, std::nullopt},
      {"broken", std::nullopt, 3840},
      {"missing", std::nullopt, -3001},
      {"../outside", std::nullopt, -3001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Answer> answer;
    loader_.loadJson(c.name, [&](const std::optional<Value>& dictionary, const std::optional<Error>& error) {
      answer = Answer{dictionary, error, platform::isMainThread()};
    });
    EXPECT_FALSE(answer);  // never before the call returns
    // The main queue has to run for the answer to arrive. Stopping on failure keeps the lines
    // below from reading an empty optional.
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->onMainThread);
    EXPECT_EQ(answer->dictionary, c.dictionary);
    EXPECT_EQ(answer->error.has_value(), c.code.has_value());
    if (c.code) {
      EXPECT_EQ(answer->error->code(), *c.code);
    }
    if (c.code == -3001) {
      EXPECT_EQ(*answer->error, missing);
    }
  }
}

TEST_F(ZorvanJsonDataLoaderTest, RemoteAnswersCountOnlyAsDictionariesOfTexts) {
  const Error failure(kZorvanErrorDomain, 404, Value{{kLocalizedDescriptionKey, "not found"}});
  // A dictionary holding the number 5 is dropped without an error, while an error from the
  // connection is passed on unchanged.
  const struct {
    std::optional<Value> dictionary;
    std::optional<Error> error;
    std::optional<Value> delivered;
  } cases[] = {
      {Value{{"color", "ff0000"}}, std::nullopt, Value{{"color", "ff0000"}}},
      {Value{{"color", 5}}, std::nullopt, std::nullopt},
      {std::nullopt, failure, std::nullopt},
  };
  for (const auto& c : cases) {
    connection_->requests.clear();
    std::optional<Answer> answer;
    loader_.loadRemoteJson("https://skins.example/style.json",
                           [&](const std::optional<Value>& dictionary, const std::optional<Error>& error) {
                             answer = Answer{dictionary, error};
                           });
    ASSERT_EQ(connection_->requests.size(), 1u);
    EXPECT_EQ(connection_->requests[0].method, "GET");
    EXPECT_EQ(connection_->requests[0].address, "https://skins.example/style.json");
    // The fake keeps the request until it is answered here, and the completion runs within this
    // call, so no waiting is needed.
    connection_->requests[0].result(c.dictionary, c.error);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->dictionary, c.delivered);
    EXPECT_EQ(answer->error, c.error);
  }
}

}  // namespace
}  // namespace zorvan
