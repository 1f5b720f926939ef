/*
 * Checks the configuration lookup and the fetch that renews one of its sources. A lookup combines
 * remote texts, a stored parameter set and the application's property list, and typed getters
 * convert what it finds. It remembers answers, so several tests change a source and require the
 * next lookup to notice, on another thread as well. A fetch sends one request, cleans the answer
 * and replaces the stored set, or leaves the set alone on failure. The tests put values in through
 * given(), and answer requests by hand through a fake connection.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/config/ZorvanConfig.h"
#include "core/config/ZorvanJsonConfig.h"
#include "core/settings/ServiceAddresses.h"
#include "core/storage/ZorvanStorageData.h"
#include "platform/application/PropertyList.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/device/Locale.h"
#include "platform/runtime/Executor.h"
#include "platform/secure/FakeSecureStore.h"
#include "support/RuntimeFixture.h"
#include "ConfigSourceFakes.h"

namespace zorvan {
namespace {

using testing::FakeConnection;
using testing::FakeRemoteConfig;
using testing::PlistBundle;

// Gives the configuration fakes for its collaborators. The factories return the fixture's own
// objects, so a test can change a source after the configuration has started to use it.
class ZorvanJsonConfigTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    container_->registerService<ZorvanConfigFirebaseProtocol>([this](Container&) { return remote_; });
    container_->registerService<ZorvanStorageDataProtocol>([this](Container&) { return storage_; });
    container_->registerService<ZorvanBundleProtocol>([this](Container&) { return bundle_; });
    container_->registerService<ZorvanHttpConnectionProtocol>([this](Container&) { return connection_; });
  }
  void TearDown() override {
    // A pending answer holds the configuration's collaborators, the connection among them.
    connection_->requests.clear();
    platform::setLocaleOverride(std::nullopt);
    RuntimeFixture::TearDown();
  }

  // The three sources: remote texts, the stored parameter set, the property list.
  void given(std::map<std::string, std::string> remote, const Value& parameters, const Value& plist) {
    remote_->texts = std::move(remote);
    // The texts are assigned directly, so the generation is raised by hand to mark them as
    // changed.
    ++remote_->generation;
    // An empty set is removed and not stored as an empty object, so storedParameters() then
    // answers with no value. The test of the parameter set name relies on that.
    if (parameters.empty()) {
      defaults_->remove(ZorvanJsonConfig::kParameterSetKey);
    } else {
      defaults_->set(ZorvanJsonConfig::kParameterSetKey, parameters);
    }
    bundle_->plist = plist;
    // The property list is read once per process; a new one needs a new lookup object.
    config_ = std::make_shared<ZorvanJsonConfig>();
  }
  // Reads the defaults without going through config_, so it shows what was really stored and not
  // what a lookup remembers.
  std::optional<Value> storedParameters() { return defaults_->object(ZorvanJsonConfig::kParameterSetKey); }

  std::shared_ptr<FakeRemoteConfig> remote_ = std::make_shared<FakeRemoteConfig>();
  std::shared_ptr<platform::MemoryUserDefaults> defaults_ = std::make_shared<platform::MemoryUserDefaults>();
  // Shares defaults_ with the tests, so a write made there is a change of the stored set for the
  // configuration. That member must therefore be declared first.
  std::shared_ptr<ZorvanStorageData> storage_ =
      std::make_shared<ZorvanStorageData>(defaults_, std::make_shared<platform::FakeSecureStore>());
  std::shared_ptr<PlistBundle> bundle_ = std::make_shared<PlistBundle>();
  std::shared_ptr<FakeConnection> connection_ = std::make_shared<FakeConnection>();
  // given() replaces this object, so a test calls given() before its first lookup.
  std::shared_ptr<ZorvanJsonConfig> config_ = std::make_shared<ZorvanJsonConfig>();
};

TEST_F(ZorvanJsonConfigTest, SourcesAndKeySpellingsAreTriedInOrder) {
  const Value none = Value::object();
  // Spelling comes before source: each spelling is looked for in the remote texts, the parameter
  // set and the property list before the next one is tried. For "ZorvanClientId" the spellings are
  // that key, "ClientId", "TarvoClientId" and "clientId". So the full key in the property list,
  // the last source, still beats the bare key in the parameter set.
  const struct {
    const char* name;
    std::map<std::string, std::string> remote;
    Value parameters, plist;
    const char* key;
    std::optional<Value> found;
  } cases[] = {
      {"the full key in the property list wins over the bare key in the parameter set", {},
       Value{{"ClientId", "params"}}, Value{{"ZorvanClientId", "plist"}}, "ZorvanClientId", Value("plist")},
      {"the bare key", {}, Value{{"ClientId", "params"}}, none, "ZorvanClientId", Value("params")},
      {"the old prefix", {}, Value{{"TarvoSkinName", "blue"}}, none, "ZorvanSkinName", Value("blue")},
      {"the bare key before the old prefix", {}, Value{{"SkinName", "bare"}, {"TarvoSkinName", "old"}}, none,
       "ZorvanSkinName", Value("bare")},
      {"the lower-camel-case bare key last", {}, Value{{"clientId", "camel"}}, Value{{"TarvoClientId", "old"}},
       "ZorvanClientId", Value("old")},
      {"the lower-camel-case bare key", {}, Value{{"clientId", "camel"}}, none, "ZorvanClientId", Value("camel")},
      {"a remote text wins", {{"ZorvanClientId", "remote"}}, Value{{"ZorvanClientId", "params"}},
       Value{{"ZorvanClientId", "plist"}}, "ZorvanClientId", Value("remote")},
      {"an empty remote text counts as absent", {{"ZorvanClientId", ""}}, Value{{"ZorvanClientId", "params"}}, none,
       "ZorvanClientId", Value("params")},
      {"the parameter set wins over the property list", {}, Value{{"Level", 1}}, Value{{"Level", 2}}, "Level",
       Value(1)},
      {"a key without the prefix is tried only as given", {}, Value{{"ZorvanLevel", 3}, {"level", 4}}, none, "Level",
       std::nullopt},
      {"the prefix counts only at the start", {}, Value{{"MyKey", 1}}, none, "MyZorvanKey", std::nullopt},
      {"nothing anywhere", {}, none, none, "ZorvanClientId", std::nullopt},
  };
  for (const auto& c : cases) {
    given(c.remote, c.parameters, c.plist);
    EXPECT_EQ(config_->getObject(c.key), c.found) << c.name;
  }
  given({}, Value{{"ClientId", "params"}}, none);
  // getObjectConfig doesn't try other spellings: the value stored as "ClientId" is found by that
  // exact key alone.
  EXPECT_FALSE(config_->getObjectConfig("ZorvanClientId"));
  EXPECT_EQ(config_->getObjectConfig("ClientId"), Value("params"));
}

TEST_F(ZorvanJsonConfigTest, TypedGettersConvertOrFallBackToTheDefault) {
  using Get = std::function<Value(ZorvanJsonConfig&)>;
  // Turns an empty optional into a null value, so that getters with different return types fit
  // into one table.
  const auto opt = [](const auto& o) { return o ? Value(*o) : Value(); };
  const Get getBoolTrue = [](auto& c) { return c.getBool("ZorvanKey", true); };
  const Get getBoolFalse = [](auto& c) { return c.getBool("ZorvanKey", false); };
  const Get checkBoolFalse = [](auto& c) { return c.checkJsonWithBool("ZorvanKey", false); };
  const Get checkBoolTrue = [](auto& c) { return c.checkJsonWithBool("ZorvanKey", true); };
  const Get getInteger = [](auto& c) { return c.getInteger("ZorvanKey", -1); };
  const Get getNumber = [](auto& c) { return c.getNumber("ZorvanKey", -1.0); };
  const Get getArray = [&](auto& c) { return opt(c.getArray("ZorvanKey")); };
  const Get getString = [&](auto& c) { return opt(c.getString("ZorvanKey")); };
  const Get getStringDefault = [](auto& c) { return c.getString("ZorvanKey", "default"); };
  const Get getDictionary = [&](auto& c) { return opt(c.getDictionary("ZorvanKey")); };
  const Get checkString = [](auto& c) { return c.checkJsonWithString("ZorvanKey", "default"); };
  const Get checkArray = [&](auto& c) { return opt(c.checkJsonWithArray("ZorvanKey")); };

  // The two boolean getters differ on numbers: getBool takes 0 as false and 2.5 as true, while
  // checkJsonWithBool ignores numbers and gives the default. Integers are cut towards zero, so
  // -4.7 gives -4, and a number outside the signed 64-bit range gives the default. An infinite
  // result counts as no number, whether stored or read from "1e999". A text is split at commas
  // without trimming, so "a, b," gives "a", " b" and an empty last item.
  const struct {
    std::optional<Value> stored;
    Get get;
    Value expected;
  } cases[] = {
      {Value("true"), getBoolFalse, true},
      {Value("no"), getBoolTrue, false},
      {Value(0), getBoolTrue, false},
      {Value(2.5), getBoolFalse, true},
      {Value{{"a", 1}}, getBoolTrue, true},
      {Value{{"a", 1}}, getBoolFalse, false},
      {std::nullopt, [](auto& c) { return Value(c.getBool("ZorvanKey")); }, false},
      {Value(1), checkBoolFalse, false},  // numbers give the default
      {Value(0), checkBoolTrue, true},
      {Value("yes"), checkBoolFalse, true},
      {Value(true), checkBoolFalse, true},  // a real boolean is read as itself
      {Value(4.7), getInteger, 4},
      {Value(-4.7), getInteger, -4},
      {Value("5"), getInteger, 5},  // a text holding a whole number counts
      {Value(" -12 "), getInteger, -12},
      {Value("5.5"), getInteger, -1},
      {Value("abc"), getInteger, -1},
      {Value(true), getInteger, 1},
      {Value(1e300), getInteger, -1},
      {Value(std::numeric_limits<std::uint64_t>::max()), getInteger, -1},
      {Value("4"), getNumber, 4.0},
      {Value(4), getNumber, 4.0},  // a number value counts too
      {Value(2.5), getNumber, 2.5},
      {Value("x"), getNumber, -1.0},
      {Value(std::numeric_limits<double>::infinity()), getNumber, -1.0},
      {Value("1e999"), getNumber, -1.0},
      {Value::array(), getNumber, -1.0},
      {Value("a,b"), getArray, Value::array({"a", "b"})},
      {Value("a, b,"), getArray, Value::array({"a", " b", ""})},
      {Value(""), getArray, Value()},
      {Value::array({1, 2}), getArray, Value::array({1, 2})},
      {Value(5), getArray, Value()},
      {Value(5), getString, Value()},  // numbers are not converted
      {Value("t"), getString, "t"},
      {Value(5), getStringDefault, "default"},
      {Value{{"x", 1}}, getDictionary, Value{{"x", 1}}},
      {Value("x"), getDictionary, Value()},
      {std::nullopt, checkString, "default"},
      {Value("a"), checkArray, Value::array({"a"})},
  };
  for (const auto& c : cases) {
    // The value is stored under the full key and nothing else is set, so the result depends on
    // conversion alone.
    given({}, c.stored ? Value{{"ZorvanKey", *c.stored}} : Value::object(), Value::object());
    Value result = c.get(*config_);
    EXPECT_EQ(result, c.expected) << (c.stored ? c.stored->dump() : "missing");
    // An integer 4 can compare equal to 4.0, so the kind of number is checked separately.
    if (c.expected.is_number_float()) {
      EXPECT_TRUE(result.is_number_float());
    }
  }
}

TEST_F(ZorvanJsonConfigTest, RemoteTextsAreParsedByTheTypedGetters) {
  // The locale is Russian because "4,5" is written with a decimal comma and must be read as 4.5.
  platform::setLocaleOverride("ru_RU");
  given({{"ZorvanLevel", "5"}, {"ZorvanRatio", "4,5"}, {"ZorvanOn", "true"}}, Value{{"ZorvanLevel", 9}},
        Value::object());
  // The remote "5" must win over the 9 in the parameter set and still come out as an integer,
  // although remote values are texts.
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 5);
  EXPECT_EQ(config_->getNumber("ZorvanLevel", -1), 5.0);
  EXPECT_EQ(config_->getNumber("ZorvanRatio", -1), 4.5);
  EXPECT_TRUE(config_->getBool("ZorvanOn", false));
}

TEST_F(ZorvanJsonConfigTest, DevelopmentModeFollowsItsKey) {
  // The mode is off unless a value clearly turns it on. The usual spellings apply, so "DevMode"
  // with the number 1 works too, and a date falls back to off.
  const struct {
    Value plist;
    bool devMode;
  } cases[] = {
      {Value::object(), false},
      {Value{{"ZorvanDevMode", true}}, true},
      {Value{{"ZorvanDevMode", "YES"}}, true},
      {Value{{"ZorvanDevMode", false}}, false},
      {Value{{"DevMode", 1}}, true},
      // A property-list date is neither a switch, a number nor a text.
      {Value{{"ZorvanDevMode", platform::propertyListDate(1e9)}}, false},
  };
  for (const auto& c : cases) {
    given({}, Value::object(), c.plist);
    EXPECT_EQ(ZorvanConfig(config_).isDevMode(), c.devMode) << c.plist.dump();
  }
}

TEST_F(ZorvanJsonConfigTest, ALookupSeesANewParameterSetOrRemoteValueAtOnceAndRereadsNothingElse) {
  given({}, Value{{"Level", 1}}, Value{{"ZorvanSkinName", "plist"}});
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 1);
  EXPECT_EQ(config_->getString("ZorvanSkinName", ""), "plist");
  // Counts from here, after both keys have been resolved once, so what follows shows the cost of
  // repeated lookups.
  const int reads = remote_->reads;
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 1);
  EXPECT_FALSE(config_->getObject("ZorvanMissing"));
  EXPECT_FALSE(config_->getObject("ZorvanMissing"));
  // The four reads are the four spellings of "ZorvanMissing" on its first lookup. Its second
  // lookup and the repeated "ZorvanLevel" add none, so a miss is remembered just like a hit.
  EXPECT_EQ(remote_->reads, reads + 4) << "a repeated lookup asks the sources again";

  defaults_->set("unrelated", 5);  // another write: the same parameter set
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 1);
  EXPECT_EQ(remote_->reads, reads + 4);

  defaults_->set(ZorvanJsonConfig::kParameterSetKey, Value{{"Level", 2}});
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 2);
  // Removing the set must count as a change as well; otherwise the remembered 2 would come back
  // instead of the default -1.
  defaults_->remove(ZorvanJsonConfig::kParameterSetKey);
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), -1);
  // The remote value is set under the bare key, so a lookup of "ZorvanLevel" finds it at its
  // second spelling.
  remote_->set("Level", "3");
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 3);
  // The property list was not changed, so its value must survive the changes to the other two
  // sources.
  EXPECT_EQ(config_->getString("ZorvanSkinName", ""), "plist");
}

TEST_F(ZorvanJsonConfigTest, AChangeMadeOnOneThreadIsSeenByTheNextLookupOnAnother) {
  given({}, Value{{"Level", 1}}, Value{{"ZorvanSkinName", "first"}});
  // One long-lived thread, so that what it resolved before is still around when it looks again.
  platform::Executor other("config-test");
  // Posts the work and waits until it is done. The two threads therefore take turns, and seen can
  // be read without a lock.
  const auto onOther = [&](const std::function<void()>& work) {
    other.post(work);
    other.waitIdle();
  };
  std::int64_t seen = 0;
  const auto levelOnOther = [&] {
    onOther([&] { seen = config_->getInteger("ZorvanLevel", -1); });
    return seen;
  };
  // Both threads look the key up first, so each could hold an old answer when the set changes
  // below.
  EXPECT_EQ(levelOnOther(), 1);
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 1);

  defaults_->set(ZorvanJsonConfig::kParameterSetKey, Value{{"Level", 2}});
  EXPECT_EQ(levelOnOther(), 2);
  // The same check the other way round: the change is made on the other thread and must be seen on
  // this one.
  onOther([&] { defaults_->set(ZorvanJsonConfig::kParameterSetKey, Value{{"Level", 3}}); });
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 3);
  remote_->set("Level", "4");
  EXPECT_EQ(levelOnOther(), 4);
  EXPECT_EQ(config_->getInteger("ZorvanLevel", -1), 4);

  // A new lookup object answers from its own sources, whatever an earlier one resolved.
  EXPECT_EQ(config_->getString("ZorvanSkinName", ""), "first");
  // Changing the property list alone wouldn't be noticed by the existing lookup object, so a new
  // one is made before "second" is expected.
  bundle_->plist = Value{{"ZorvanSkinName", "second"}};
  config_ = std::make_shared<ZorvanJsonConfig>();
  EXPECT_EQ(config_->getString("ZorvanSkinName", ""), "second");
  other.shutdown();
}

TEST_F(ZorvanJsonConfigTest, AFetchedSetNestedTooDeepIsAnErrorAndTheStoredOneStays) {
  // Wraps the number 1 in depth objects: nested(2) is {"k": {"k": 1}}. Moving the value at each
  // step avoids copying the whole tree again and again, which matters at 200,000 levels.
  const auto nested = [](int depth) {
    Value value = 1;
    for (int i = 0; i < depth; ++i) value = Value{{"k", std::move(value)}};
    return value;
  };
  // Both depths are over the limit. The larger one would also need a very deep call stack if it
  // were walked with one call per level, so the refusal must not depend on such a walk.
  for (int depth : {300, 200'000}) {
    SCOPED_TRACE(depth);
    connection_->requests.clear();
    given({}, Value{{"ZorvanSkinName", "kept"}}, Value{{"ZorvanAppConfig", "MyGame"}});
    std::vector<std::optional<Error>> completions;
    config_->fetch([&](const std::optional<Error>& error) { completions.push_back(error); });
    ASSERT_EQ(connection_->requests.size(), 1u);
    // The answer also holds a harmless new skin name. It must not be taken over, since a set is
    // accepted or refused as a whole.
    connection_->requests[0].result(Value{{"ZorvanSkinName", "new"}, {"deep", nested(depth)}}, std::nullopt);
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_EQ(completions[0]->domain(), kZorvanErrorDomain);
    EXPECT_EQ(config_->getString("ZorvanSkinName"), "kept");
    // The lookup above could be answering from memory, so the stored set is compared as well.
    EXPECT_EQ(storedParameters(), (Value{{"ZorvanSkinName", "kept"}}));
  }
  EXPECT_TRUE(log_->contains("the parameter set is nested deeper than"));
}

TEST_F(ZorvanJsonConfigTest, AFetchReplacesTheParameterSetWholeAndDropsNulls) {
  given({}, Value{{"old", 1}}, Value{{"ZorvanAppConfig", "MyGame"}});
  std::vector<std::optional<Error>> completions;
  config_->fetch([&](const std::optional<Error>& error) { completions.push_back(error); });

  // One fetch also asks the remote configuration to renew itself, alongside the request for the
  // parameter set.
  EXPECT_EQ(remote_->fetches, 1);
  ASSERT_EQ(connection_->requests.size(), 1u);
  const auto& request = connection_->requests[0];
  // The name from the property list is placed between "api/get/" and "_ios_params" and appended to
  // the service address.
  EXPECT_EQ(request.address, serviceAddresses().parameters + "api/get/MyGame_ios_params");
  EXPECT_EQ(request.method, "GET");
  EXPECT_FALSE(request.token);
  EXPECT_FALSE(request.parameters);
  // Nothing has answered yet, so the completion must not have run.
  EXPECT_TRUE(completions.empty());

  // Nulls are placed at the top level, in a nested object and in a list, because they must be
  // dropped at every depth. The list [1, null, 2] becomes [1, 2], and "nested" keeps only "b".
  request.result(Value{{"ZorvanSkinName", "blue"},
                       {"gone", nullptr},
                       {"nested", Value{{"a", nullptr}, {"b", 1}}},
                       {"list", Value::array({1, nullptr, 2})}},
                 std::nullopt);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0]);
  EXPECT_EQ(storedParameters(), (Value{{"ZorvanSkinName", "blue"}, {"nested", Value{{"b", 1}}}, {"list", {1, 2}}}));
  EXPECT_EQ(config_->getString("ZorvanSkinName"), "blue");
  // "old" was in the previous set and not in the answer. Merging the two sets would have kept it.
  EXPECT_FALSE(config_->getObject("old"));
  EXPECT_FALSE(config_->getObject("gone"));
}

// The answer's preparation runs where the connection reads the answer, off the main queue; the
// main queue only runs its delivery. Everything a large set costs belongs to the first.
TEST_F(ZorvanJsonConfigTest, AFetchedSetIsStoredWhileTheAnswerIsPreparedAndTheOldOneFreedThere) {
  given({}, Value{{"ZorvanSkinName", "old"}}, Value{{"ZorvanAppConfig", "MyGame"}});
  // Lookups on the main queue before the fetch, as a game's frames make them.
  EXPECT_EQ(config_->getString("ZorvanSkinName"), "old");
  EXPECT_FALSE(config_->getObject("Missing"));
  // A weak pointer watches the stored set without keeping it alive, so it tells when the last
  // owner lets go.
  const std::weak_ptr<const Value> oldSet = defaults_->sharedObject(ZorvanJsonConfig::kParameterSetKey);
  // The set must be alive at this point, or the later check that it was freed would pass without
  // proving anything.
  ASSERT_FALSE(oldSet.expired());

  std::vector<std::optional<Error>> completions;
  config_->fetch([&](const std::optional<Error>& error) { completions.push_back(error); });
  ASSERT_EQ(connection_->requests.size(), 1u);
  const auto& request = connection_->requests[0];
  std::optional<Value> dictionary = Value{{"ZorvanSkinName", "new"}, {"gone", nullptr}};
  std::optional<Error> error;
  // Runs the preparation on a thread of its own, as the connection does with an answer. Joining
  // before the checks means that dictionary and error are no longer shared when they are read
  // here.
  std::thread([&] { request.prepare(dictionary, error); }).join();

  EXPECT_EQ(storedParameters(), (Value{{"ZorvanSkinName", "new"}}));
  EXPECT_TRUE(oldSet.expired()) << "the replaced set is kept for the next lookup to free";
  // Preparation takes the dictionary and leaves it empty, so the main queue neither carries nor
  // frees a large set.
  EXPECT_FALSE(dictionary) << "the answer goes on to the main queue";
  EXPECT_TRUE(completions.empty());

  // The set is already stored by now; what is left for delivery is to call the completion.
  request.deliver(dictionary, error);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0]);
  EXPECT_EQ(config_->getString("ZorvanSkinName"), "new");
}

TEST_F(ZorvanJsonConfigTest, TheParameterSetNameComesFromThePropertyListOnly) {
  // The order differs from an ordinary lookup: here "TarvoAppConfig" comes before the bare
  // "AppConfig". The first spelling present decides, so the number 5 under "ZorvanAppConfig" is an
  // error and "AppConfig" isn't tried. A slash in the name is encoded as %2F, which keeps the name
  // within one part of the path. A name in the parameter set doesn't count.
  const struct {
    Value plist;
    Value parameters;
    std::optional<std::string> path;  // none: code -2000
  } cases[] = {
      {Value{{"ZorvanAppConfig", "Z"}, {"AppConfig", "A"}}, Value::object(), "api/get/Z_ios_params"},
      {Value{{"TarvoAppConfig", "T"}, {"AppConfig", "A"}}, Value::object(), "api/get/T_ios_params"},
      {Value{{"AppConfig", "A"}}, Value::object(), "api/get/A_ios_params"},
      {Value{{"ZorvanAppConfig", "My Game/../x?y"}}, Value::object(), "api/get/My%20Game%2F..%2Fx%3Fy_ios_params"},
      {Value{{"ZorvanAppConfig", 5}, {"AppConfig", "A"}}, Value::object(), std::nullopt},
      {Value::object(), Value{{"ZorvanAppConfig", "P"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plist.dump());
    connection_->requests.clear();
    given({}, c.parameters, c.plist);
    std::vector<std::optional<Error>> completions;
    config_->fetch([&](const std::optional<Error>& error) { completions.push_back(error); });
    // With a name there is a request waiting for its answer. Without one the fetch ends at once
    // with an error and sends nothing.
    if (c.path) {
      ASSERT_EQ(connection_->requests.size(), 1u);
      EXPECT_EQ(connection_->requests[0].address, serviceAddresses().parameters + *c.path);
      EXPECT_EQ(config_->appConfigName().has_value(), true);
      continue;
    }
    EXPECT_TRUE(connection_->requests.empty());
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_EQ(*completions[0], Error(kZorvanErrorDomain, -2000, Value{{"message", "AppConfig is empty!"}}));
    // given() removes an empty set, so no stored value is expected for it; otherwise the set must
    // be just as it was.
    EXPECT_EQ(storedParameters(), c.parameters.empty() ? std::nullopt : std::optional<Value>(c.parameters));
  }
}

TEST_F(ZorvanJsonConfigTest, AFailedOrEmptyAnswerKeepsTheStoredParameterSet) {
  const Error failure(kZorvanErrorDomain, -1, Value{{kLocalizedDescriptionKey, "timed out"}});
  // An error wins over a dictionary that arrives with it, so {"new": 1} is not stored. An answer
  // with neither completes without an error, yet it keeps the old set too.
  const struct {
    std::optional<Value> dictionary;
    std::optional<Error> error;
  } answers[] = {{std::nullopt, failure}, {Value{{"new", 1}}, failure}, {std::nullopt, std::nullopt}};
  for (const auto& answer : answers) {
    connection_->requests.clear();
    given({}, Value{{"ZorvanSkinName", "kept"}}, Value{{"ZorvanAppConfig", "MyGame"}});
    std::vector<std::optional<Error>> completions;
    config_->fetch([&](const std::optional<Error>& error) { completions.push_back(error); });
    ASSERT_EQ(connection_->requests.size(), 1u);
    connection_->requests[0].result(answer.dictionary, answer.error);
    ASSERT_EQ(completions.size(), 1u);
    // The completion gets the connection's own error, or none, without it being replaced on the
    // way.
    EXPECT_EQ(completions[0], answer.error);
    EXPECT_EQ(config_->getString("ZorvanSkinName"), "kept");
  }
}

TEST_F(ZorvanJsonConfigTest, ALateAnswerIsStoredAfterTheConfigurationObjectIsGone) {
  given({}, Value::object(), Value{{"ZorvanAppConfig", "MyGame"}});
  bool completed = false;
  config_->fetch([&](const std::optional<Error>&) { completed = true; });
  // Releases the test's hold on the configuration while the request is still open. The pending
  // answer must therefore keep alive whatever it needs for storing the set, and not rely on this
  // object.
  config_.reset();
  ASSERT_EQ(connection_->requests.size(), 1u);
  connection_->requests[0].result(Value{{"k", "v"}}, std::nullopt);
  EXPECT_TRUE(completed);
  // Calling the completion is not enough: the set must have reached the defaults, where a later
  // configuration object will look for it.
  EXPECT_EQ(storedParameters(), (Value{{"k", "v"}}));
}

}  // namespace
}  // namespace zorvan
