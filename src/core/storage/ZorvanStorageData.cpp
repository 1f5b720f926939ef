/*
 * Puts typed saves and loads over two platform stores: user defaults for ordinary values and
 * account data, and the secure store for the session token. Typed saves go through save() and most
 * typed reads through load(), with the conversions left to the value readers, so a value stored as
 * one type can often be read as another. Both stores are opened on first use unless the
 * constructor was given them. A token still under the old defaults keys is moved across when it is
 * loaded, and the old keys go once the secure write has reported success.
 */
#include "core/storage/ZorvanStorageData.h"

#include "core/storage/ValueReading.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/secrets/SecretValues.h"
#include "platform/secure/SecureStore.h"

namespace zorvan {

namespace {

// Where an earlier version kept the token, in the clear; read once, then removed.
constexpr const char* kOldTokenKeys[] = {"access_token", "access_expires", "access_expires_in"};

// Removed in this order when the account is deleted.
constexpr const char* kAccountKeys[] = {"guest_session", "user_game_id", "portal_id", "display_name", "photo_url"};

void logError(const std::string& text) { platform::logSink()->write(platform::LogLevel::error, "Zorvan error: " + text); }

// Stores the token record, and only once that succeeded removes the old keys: a failed write
// leaves them for the next load to find.
void storeRemovingOldKeys(const std::shared_ptr<platform::SecureStore>& store,
                          const std::shared_ptr<platform::UserDefaults>& userDefaults, const std::string& record) {
  // The callback holds its own reference to the defaults, so it can run after this function and
  // its caller have returned.
  store->write(ZorvanStorageData::kTokenEntry, record, [userDefaults](bool stored) {
    if (!stored) {
      logError("the session token could not be moved to the secure store; it stays where it was");
      return;
    }
    for (const char* key : kOldTokenKeys) userDefaults->remove(key);
  });
}

// Invalid UTF-8 in the token is replaced when the record is written out; the strict handler would
// throw instead. The indent of -1 gives one compact line.
std::string encodeToken(const ZorvanToken& token) {
  Value record = Value::object();
  token.encode(record);
  return record.dump(-1, ' ', false, Value::error_handler_t::replace);
}

}  // namespace

// Either pointer may be null, in which case the platform's standard store is fetched when it is
// first needed.
ZorvanStorageData::ZorvanStorageData(std::shared_ptr<platform::UserDefaults> defaults,
                                     std::shared_ptr<platform::SecureStore> secureStore)
    : defaults_(std::move(defaults)), secureStore_(std::move(secureStore)) {}

// The check and the assignment share one lock, so two first callers end up with the same store.
// The lock covers just the lookup, not the caller's work on the store.
std::shared_ptr<platform::UserDefaults> ZorvanStorageData::defaults() {
  std::lock_guard lock(mutex_);
  if (!defaults_) defaults_ = platform::standardUserDefaults();
  return defaults_;
}

std::shared_ptr<platform::SecureStore> ZorvanStorageData::secureStore() {
  std::lock_guard lock(mutex_);
  if (!secureStore_) secureStore_ = platform::standardSecureStore();
  return secureStore_;
}

void ZorvanStorageData::save(const std::string& key, Value value) { defaults()->set(key, std::move(value)); }

std::optional<Value> ZorvanStorageData::load(const std::string& key) { return defaults()->object(key); }

void ZorvanStorageData::saveDictionary(const Value& dictionary, const std::string& key) {
  // A refused value leaves whatever was stored under the key before.
  if (!dictionary.is_object()) {
    logError("saveDictionary: the value for key \"" + key + "\" is not a dictionary; it was not stored");
    return;
  }
  save(key, dictionary);
}

// Takes the dictionary by value and moves it on, so a caller that gives its copy up saves the copy
// that saveDictionary makes.
void ZorvanStorageData::takeDictionary(Value dictionary, const std::string& key) {
  if (!dictionary.is_object()) return saveDictionary(dictionary, key);  // refused, with its log line
  save(key, std::move(dictionary));
}

void ZorvanStorageData::saveArray(const Value& array, const std::string& key) {
  if (!array.is_array()) {
    logError("saveArray: the value for key \"" + key + "\" is not an array; it was not stored");
    return;
  }
  save(key, array);
}

void ZorvanStorageData::saveString(const std::string& value, const std::string& key) { save(key, value); }
void ZorvanStorageData::saveBool(bool value, const std::string& key) { save(key, value); }
void ZorvanStorageData::saveDouble(double value, const std::string& key) { save(key, value); }
void ZorvanStorageData::saveNSInteger(std::int64_t value, const std::string& key) { save(key, value); }
void ZorvanStorageData::saveInt64(std::int64_t value, const std::string& key) { save(key, value); }

// The strict integer reading: a stored text "12" or a number 4.7 gives 0, where loadNSInteger
// gives 12 and 4. A result of 0 can therefore also mean missing or unfit.
std::int64_t ZorvanStorageData::loadInt64(const std::string& key) {
  auto value = load(key);
  return value ? exactInt64(*value).value_or(0) : 0;
}

std::optional<std::string> ZorvanStorageData::loadString(const std::string& key) {
  auto value = load(key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // Numbers and booleans come back as text, true as "1"; a dictionary or an array gives none.
  return numberText(*value);
}

double ZorvanStorageData::loadDouble(const std::string& key) {
  auto value = load(key);
  if (!value) return 0;
  // Text is read by its leading number, so "4.5 km" gives 4.5. A missing key and a value that is
  // no number both give 0.
  if (value->is_string()) return leadingDouble(value->get_ref<const std::string&>());
  return doubleOf(*value).value_or(0);
}

std::int64_t ZorvanStorageData::loadNSInteger(const std::string& key) {
  auto value = load(key);
  if (!value) return 0;
  // Text saturates at the 64-bit limits, while a stored number beyond them gives 0.
  if (value->is_string()) return leadingInteger(value->get_ref<const std::string&>());
  return truncatedInt64(*value).value_or(0);
}

bool ZorvanStorageData::loadBool(const std::string& key) {
  auto value = load(key);
  if (!value) return false;
  // Text and numbers follow different rules: the text "0.5" is false, the number 0.5 is true.
  if (value->is_string()) return boolFromText(value->get_ref<const std::string&>());
  auto number = doubleOf(*value);
  return number && *number != 0;
}

std::optional<Value> ZorvanStorageData::loadDictionary(const std::string& key) {
  auto value = load(key);
  // A value of another type is treated as if the key were missing; the caller cannot tell the two
  // apart.
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// Hands out the store's shared object instead of a copy, so the dictionary must be treated as
// read-only. Null stands for a missing key as well as for another type.
std::shared_ptr<const Value> ZorvanStorageData::sharedDictionary(const std::string& key) {
  auto value = defaults()->sharedObject(key);
  return value && value->is_object() ? value : nullptr;
}

std::uint64_t ZorvanStorageData::defaultsChangeCount() {
  // Asked on every configuration lookup: no lock once the store is known (it never changes after).
  auto* known = knownDefaults_.load(std::memory_order_acquire);
  // Two threads may both get here at first; they store the same pointer, so the repeat does no
  // harm. The raw pointer stays valid because defaults_ keeps the store alive.
  if (!known) {
    known = defaults().get();
    knownDefaults_.store(known, std::memory_order_release);
  }
  return known->changeCount();
}

bool ZorvanStorageData::isReadable(const std::string& key) { return defaults()->isReadable(key); }

void ZorvanStorageData::keepForLaunch(const std::string& key) { defaults()->keepForLaunch(key); }

void ZorvanStorageData::noteLaunchReads(bool on) { defaults()->noteLaunchReads(on); }

std::optional<Value> ZorvanStorageData::loadArray(const std::string& key) {
  auto value = load(key);
  if (!value || !value->is_array()) return std::nullopt;
  return value;
}

std::vector<std::pair<std::string, Value>> ZorvanStorageData::loadDictionaries(const std::string& keyPrefix) {
  auto store = defaults();
  std::vector<std::pair<std::string, Value>> out;
  for (auto& key : store->keys(keyPrefix)) {
    auto value = store->sharedObject(key);
    // The key is moved into the result after its last use for the lookup, while the dictionary is
    // copied because the shared one is const. Other types under the prefix are left out.
    if (value && value->is_object()) out.emplace_back(std::move(key), *value);
  }
  return out;
}

void ZorvanStorageData::removeObjectForKeyDefaults(const std::string& key) { defaults()->remove(key); }

void ZorvanStorageData::removeObject(const std::string& key) { removeObjectForKeyDefaults(key); }

void ZorvanStorageData::saveTokenToDefaults(const std::optional<ZorvanToken>& token) {
  if (!token) {
    // The old keys must go together with the record. If they stayed, the next load would find no
    // record, fall back to them and bring the removed token back.
    secureStore()->remove(kTokenEntry);
    for (const char* key : kOldTokenKeys) removeObjectForKeyDefaults(key);
    return;
  }
  // A token without an access token is ignored, and the one already stored stays in place.
  if (!token->accessToken()) return;
  // Passed on before the write has reported back, so the running process has the token even if
  // storing it fails. That failure is logged but does not reach the caller.
  platform::SecretValues::setSessionToken(token->accessToken());
  secureStore()->write(kTokenEntry, encodeToken(*token), [](bool stored) {
    if (!stored) logError("the session token could not be stored in the secure store");
  });
}

std::optional<ZorvanToken> ZorvanStorageData::loadTokenFromDefaults() {
  auto store = secureStore();
  auto userDefaults = defaults();
  // The secure record comes first; the old keys supply the token when there is no record or it
  // cannot be parsed into an object.
  if (auto record = store->read(kTokenEntry)) {
    auto parsed = platform::parseJson(*record);
    if (parsed && parsed->is_object()) {
      const Value& archive = *parsed;
      // Old keys beside a stored token (a move that stopped half-way, or one still under way)
      // go the same safe way: after the token is known to be stored.
      if (userDefaults->object(kOldTokenKeys[0])) storeRemovingOldKeys(store, userDefaults, *record);
      auto token = ZorvanToken::fromCoder(archive);
      platform::SecretValues::setSessionToken(token.accessToken());
      return token;
    }
    // Does not return: the old keys below get their chance, and a token found there is written
    // over the unreadable record.
    logError("the stored session token is unreadable");
  }

  auto access = userDefaults->object(kOldTokenKeys[0]);
  // The access token alone decides whether there is an old session. An expiry that is missing or
  // stored as text is read as 0 by loadInt64.
  if (!access || !access->is_string()) return std::nullopt;
  ZorvanToken token(access->get<std::string>(), loadInt64(kOldTokenKeys[1]), loadInt64(kOldTokenKeys[2]));
  platform::SecretValues::setSessionToken(token.accessToken());
  // The token is returned without waiting for the write. If that fails, the old keys are still
  // there and the next load tries the move again.
  storeRemovingOldKeys(store, userDefaults, encodeToken(token));
  return token;
}

void ZorvanStorageData::saveAccountDataToDefaults(const std::optional<ZorvanAccountData>& account) {
  if (!account) {
    for (const char* key : kAccountKeys) removeObjectForKeyDefaults(key);
    return;
  }
  // The display name marks a stored account, and the loader answers none without it. An account
  // that lacks one is therefore not saved at all, and the earlier data stays.
  if (!account->displayName()) return;
  saveString(*account->displayName(), "display_name");
  // The "-" is written when there is no photo, so the address of a previously saved account does
  // not remain under the key.
  saveString(account->photoUrl().value_or("-"), "photo_url");
  saveInt64(account->userGameId(), "user_game_id");
  saveInt64(account->portalId(), "portal_id");
  saveBool(account->isGuest(), "guest_session");
}

std::optional<ZorvanAccountData> ZorvanStorageData::loadAccountDataFromDefaults() {
  // Just the name is required. The other keys fall back one by one: no photo, 0 for the two ids
  // and false for the guest mark.
  auto displayName = loadString("display_name");
  if (!displayName) return std::nullopt;
  ZorvanAccountData account;
  account.setDisplayName(std::move(displayName));
  account.setPhotoUrl(loadString("photo_url"));
  account.setUserGameId(loadInt64("user_game_id"));
  account.setPortalId(loadInt64("portal_id"));
  account.setIsGuest(loadBool("guest_session"));
  return account;
}

}  // namespace zorvan
