/*
 * Checks how ZorvanStorageData keeps plain values, the account record and the session token. Plain
 * values and the account go to the user defaults, while the token goes to the secure store, with
 * old defaults keys as a source until it has been moved there. The tests save through the storage
 * object and then look into the stores directly, or plant data in the stores and load it, so a
 * value kept in the wrong place is noticed. The fixture's secure store can be told to fail its
 * writes; two tests use file-backed stores to cover a pending write and a relaunch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/storage/ZorvanStorageData.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "platform/secure/FakeSecureStore.h"
#include "platform/secure/FileSecureStore.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

namespace zorvan {
namespace {

class ZorvanStorageDataTest : public testing::RuntimeFixture {
 protected:
  std::shared_ptr<platform::MemoryUserDefaults> defaults_ = std::make_shared<platform::MemoryUserDefaults>();
  std::shared_ptr<platform::FakeSecureStore> secure_ = std::make_shared<platform::FakeSecureStore>();
  // Must stay declared after the two stores, since members are initialised in declaration order
  // and this one is built from them.
  ZorvanStorageData storage_{defaults_, secure_};
};

TEST_F(ZorvanStorageDataTest, LoadsReadStoredValuesAsThePlatformDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::optional<Value> stored;
    // Numbers count when they are whole and in range: 5.0 gives 5, while 4.7, 1e300 and the
    // largest uint64 give 0. Strings are not parsed here, so "5" gives 0 too.
    std::int64_t int64;
    // Numbers and booleans come back as text, so 5.0 reads "5" and true reads "1"; arrays and
    // dictionaries give no string at all.
    std::optional<std::string> text;
    double number;
    // Unlike loadInt64, this cuts off fractions and reads the leading number of a string: 4.7
    // gives 4 and " 12.5abc" gives 12. A string that is too large is clamped to the int64 maximum,
    // whereas a number out of range, such as 1e300, gives 0.
    std::int64_t integer;
    // A number is true unless it is zero, so 4.7 and even NaN are true. A string is judged by its
    // content: "YES", "5" and "-0009" are true, "no" and "" are false.
    bool flag;
  } cases[] = {
      // stored                 loadInt64  loadString      loadDouble  loadNSInteger loadBool
      {std::nullopt,            0,         std::nullopt,   0,          0,            false},
      {Value(5),                5,         "5",            5,          5,            true},
      {Value(-7),               -7,        "-7",           -7,         -7,           true},
      {Value(0),                0,         "0",            0,          0,            false},
      {Value(4.7),              0,         "4.7",          4.7,        4,            true},
      {Value(5.0),              5,         "5",            5,          5,            true},
      {Value(1e300),            0,         "1e+300",       1e300,      0,            true},
      {Value(nan),              0,         "nan",          nan,        0,            true},
      {Value(std::numeric_limits<std::uint64_t>::max()), 0, "18446744073709551615", 1.8446744073709552e19, 0, true},
      {Value(true),             1,         "1",            1,          1,            true},
      {Value(false),            0,         "0",            0,          0,            false},
      {Value("5"),              0,         "5",            5,          5,            true},
      {Value(" 12.5abc"),       0,         " 12.5abc",     12.5,       12,           true},
      {Value("YES"),            0,         "YES",          0,          0,            true},
      {Value("no"),             0,         "no",           0,          0,            false},
      {Value("-0009"),          0,         "-0009",        -9,         -9,           true},
      {Value("99999999999999999999"), 0, "99999999999999999999", 1e20, std::numeric_limits<std::int64_t>::max(), true},
      {Value(""),               0,         "",             0,          0,            false},
      {Value::array({1}),       0,         std::nullopt,   0,          0,            false},
      {Value{{"a", 1}},         0,         std::nullopt,   0,          0,            false},
  };
  for (const auto& c : cases) {
    const std::string label = c.stored ? c.stored->dump() : "missing";
    if (c.stored) {
      defaults_->set("key", *c.stored);
    } else {
      defaults_->remove("key");
    }
    EXPECT_EQ(storage_.loadInt64("key"), c.int64) << label;
    EXPECT_EQ(storage_.loadString("key"), c.text) << label;
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(storage_.loadDouble("key"))) << label;
    } else {
      EXPECT_DOUBLE_EQ(storage_.loadDouble("key"), c.number) << label;
    }
    EXPECT_EQ(storage_.loadNSInteger("key"), c.integer) << label;
    EXPECT_EQ(storage_.loadBool("key"), c.flag) << label;
    EXPECT_EQ(storage_.loadDictionary("key").has_value(), c.stored && c.stored->is_object()) << label;
    EXPECT_EQ(storage_.loadArray("key").has_value(), c.stored && c.stored->is_array()) << label;
  }
}

TEST_F(ZorvanStorageDataTest, SavesStoreTheirOwnKindAndRefuseWhatHasNoStoredForm) {
  // The value comes first and the key second, as in the other saves: this stores "s" under the key
  // "text", which is why the checks below look up "text".
  storage_.saveString("s", "text");
  storage_.saveBool(true, "b");
  storage_.saveDouble(2.0, "d");
  storage_.saveNSInteger(3, "i");
  storage_.saveInt64(std::numeric_limits<std::int64_t>::min(), "l");
  storage_.saveArray(Value::array({1, "x"}), "a");
  storage_.saveDictionary(Value{{"k", Value::array({true})}}, "o");
  EXPECT_EQ(defaults_->object("text"), Value("s"));
  EXPECT_EQ(defaults_->object("b"), Value(true));
  // 2.0 has to stay a floating-point value in the store and not become an integer, a difference
  // that loadDouble alone would not show.
  EXPECT_TRUE(defaults_->object("d")->is_number_float());
  EXPECT_TRUE(defaults_->object("i")->is_number_integer());
  EXPECT_EQ(storage_.loadInt64("l"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(storage_.loadArray("a"), Value::array({1, "x"}));
  EXPECT_EQ(storage_.loadDictionary("o"), (Value{{"k", Value::array({true})}}));

  // A wrong kind or a null inside is refused with a log line; the old value stays.
  storage_.saveDictionary(Value::array({1}), "o");
  storage_.saveArray(Value{{"k", 1}}, "a");
  storage_.saveDictionary(Value{{"k", nullptr}}, "o");
  EXPECT_EQ(storage_.loadDictionary("o"), (Value{{"k", Value::array({true})}}));
  EXPECT_EQ(storage_.loadArray("a"), Value::array({1, "x"}));
  EXPECT_EQ(log_->lines().size(), 3u);

  storage_.removeObjectForKeyDefaults("text");
  storage_.removeObject("b");
  EXPECT_FALSE(storage_.loadString("text"));
  EXPECT_FALSE(storage_.loadBool("b"));
}

TEST_F(ZorvanStorageDataTest, TheAccountRecordRoundTripsAndItsNameMarksItsPresence) {
  ZorvanAccountData account;
  // As a double this would round to 9007199254740992, so the equality check below fails if the id
  // passes through one on its way.
  account.setUserGameId(9007199254740993);  // beyond a double's exact range
  account.setPortalId(0);
  account.setDisplayName("Игрок");
  account.setPhotoUrl(std::nullopt);
  account.setIsGuest(true);
  storage_.saveAccountDataToDefaults(account);

  auto loaded = storage_.loadAccountDataFromDefaults();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->photoUrl(), "-");
  // A missing photo URL is saved as "-" and is not turned back on loading, so the expected account
  // takes the placeholder before the comparison.
  account.setPhotoUrl("-");
  EXPECT_EQ(*loaded, account);

  // An account without a name changes nothing; none deletes the record.
  ZorvanAccountData nameless;
  nameless.setDisplayName(std::nullopt);
  storage_.saveAccountDataToDefaults(nameless);
  EXPECT_EQ(storage_.loadAccountDataFromDefaults(), account);

  // Removing the name alone makes the whole record count as absent, though other keys, such as
  // user_game_id, are still there.
  defaults_->remove("display_name");
  EXPECT_FALSE(storage_.loadAccountDataFromDefaults());
  EXPECT_TRUE(defaults_->object("user_game_id"));

  storage_.saveAccountDataToDefaults(account);
  storage_.saveAccountDataToDefaults(std::nullopt);
  for (const char* key : {"guest_session", "user_game_id", "portal_id", "display_name", "photo_url"}) {
    EXPECT_FALSE(defaults_->object(key)) << key;
  }
}

TEST_F(ZorvanStorageDataTest, TheTokenLivesInTheSecureStoreOnly) {
  storage_.saveTokenToDefaults(ZorvanToken("secret-access", 100, 3600));
  EXPECT_TRUE(secure_->entry(ZorvanStorageData::kTokenEntry));
  EXPECT_FALSE(defaults_->object("access_token"));
  // Zero writes rules out a token that was put in the defaults and taken out again.
  EXPECT_EQ(defaults_->writeCount(), 0);
  EXPECT_EQ(storage_.loadTokenFromDefaults(), ZorvanToken("secret-access", 100, 3600));

  // A token without an access token is not written.
  storage_.saveTokenToDefaults(ZorvanToken(std::nullopt, 1, 1));
  EXPECT_EQ(storage_.loadTokenFromDefaults(), ZorvanToken("secret-access", 100, 3600));

  // Deleting removes the entry and any old keys.
  defaults_->set("access_token", "old");
  defaults_->set("access_expires", 5);
  storage_.saveTokenToDefaults(std::nullopt);
  EXPECT_FALSE(secure_->entry(ZorvanStorageData::kTokenEntry));
  for (const char* key : {"access_token", "access_expires", "access_expires_in"}) EXPECT_FALSE(defaults_->object(key));
  // Had an old access_token survived, this load would have picked it up as a token to move.
  EXPECT_FALSE(storage_.loadTokenFromDefaults());
}

TEST_F(ZorvanStorageDataTest, AnOldTokenMovesToTheSecureStoreAndItsKeysGoOnlyOnceThatSucceeded) {
  for (const bool secureWriteFails : {false, true}) {
    SCOPED_TRACE(secureWriteFails ? "secure write fails" : "secure write succeeds");
    // Fresh stores for each pass keep the token saved in the first from being found in the second,
    // where the move is meant to fail.
    auto defaults = std::make_shared<platform::MemoryUserDefaults>();
    auto secure = std::make_shared<platform::FakeSecureStore>();
    ZorvanStorageData storage(defaults, secure);
    secure->setFailWrites(secureWriteFails);
    defaults->set("access_token", "legacy");
    defaults->set("access_expires", 1700000000);

    const ZorvanToken expected("legacy", 1700000000, 0);
    EXPECT_EQ(storage.loadTokenFromDefaults(), expected);
    // The old keys must outlive a failed write, as they are then the one stored copy of the token.
    EXPECT_EQ(defaults->object("access_token").has_value(), secureWriteFails);
    EXPECT_EQ(defaults->object("access_expires").has_value(), secureWriteFails);
    EXPECT_EQ(secure->entry(ZorvanStorageData::kTokenEntry).has_value(), !secureWriteFails);
    // Either way the token is found again at the next load.
    EXPECT_EQ(storage.loadTokenFromDefaults(), expected);
  }
}

TEST_F(ZorvanStorageDataTest, OldKeysLeftBesideAStoredTokenGoOnlyAfterASuccessfulSecureWrite) {
  for (const bool secureWriteFails : {false, true}) {
    SCOPED_TRACE(secureWriteFails ? "secure write fails" : "secure write succeeds");
    // Saved while writes still work, so both passes start with a valid secure token, beside which
    // the stale key is then planted.
    storage_.saveTokenToDefaults(ZorvanToken("current", 1, 2));
    secure_->setFailWrites(secureWriteFails);
    defaults_->set("access_token", "stale");
    EXPECT_EQ(storage_.loadTokenFromDefaults(), ZorvanToken("current", 1, 2));
    EXPECT_EQ(defaults_->object("access_token").has_value(), secureWriteFails);
    secure_->setFailWrites(false);
  }
}

TEST_F(ZorvanStorageDataTest, ASecondLoadWhileTheMoveIsUnderWayKeepsTheOldKeysUntilItSucceeds) {
  testing::TempDirectory dir;
  dir.write("data", "a file where the data directory should be: every secure write fails");
  auto secure = std::make_shared<platform::FileSecureStore>(dir / "data/secure");
  ZorvanStorageData storage(defaults_, secure);
  defaults_->set("access_token", "legacy");

  // The first load starts a move that cannot succeed. The second may come while that write is
  // still pending, and must not take the pending entry as proof that the old key can go.
  EXPECT_EQ(storage.loadTokenFromDefaults(), ZorvanToken("legacy", 0, 0));
  EXPECT_EQ(storage.loadTokenFromDefaults(), ZorvanToken("legacy", 0, 0));
  // Lets the outstanding writes settle, so the key is checked after their failure and not before
  // it.
  secure->synchronize();
  EXPECT_EQ(defaults_->object("access_token"), Value("legacy"));
}

TEST_F(ZorvanStorageDataTest, AnUnreadableSecureEntryCountsAsNoToken) {
  secure_->write(ZorvanStorageData::kTokenEntry, "not json");
  EXPECT_FALSE(storage_.loadTokenFromDefaults());
  EXPECT_TRUE(log_->contains("unreadable"));
}

TEST_F(ZorvanStorageDataTest, EverythingSurvivesARestartWithTheStandardStores) {
  testing::TestApplication app(Value{{"CFBundleIdentifier", "com.example.storage"}});
  {
    // Default construction uses the app's standard stores. The inner scope ends this object before
    // the relaunch, so it does not hold on to stores that are being closed.
    ZorvanStorageData storage;
    storage.saveTokenToDefaults(ZorvanToken("persisted-secret", 7, 8));
    ZorvanAccountData account;
    account.setDisplayName("Ann");
    account.setUserGameId(42);
    storage.saveAccountDataToDefaults(account);
    storage.saveDouble(1.5, "last_init");
  }
  app.relaunch();  // closes the stores; the next ones are opened from disk

  ZorvanStorageData storage;
  EXPECT_EQ(storage.loadTokenFromDefaults(), ZorvanToken("persisted-secret", 7, 8));
  auto account = storage.loadAccountDataFromDefaults();
  ASSERT_TRUE(account);
  EXPECT_EQ(account->displayName(), "Ann");
  EXPECT_EQ(account->userGameId(), 42);
  EXPECT_EQ(storage.loadDouble("last_init"), 1.5);

  // The token never reaches the defaults database.
  const std::string data = app.application()->dataDirectory();
  // The raw file is searched instead of single keys, so the check does not depend on the key a
  // token might be stored under.
  std::ifstream db(data + "/UserDefaults.sqlite", std::ios::binary);
  std::stringstream bytes;
  bytes << db.rdbuf();
  EXPECT_EQ(bytes.str().find("persisted-secret"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(data + "/secure/session_token"));
}

}  // namespace
}  // namespace zorvan
