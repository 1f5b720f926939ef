/*
 * Implements wrappers that write an entry to the timeline and then forward the call to the object
 * they wrap. The entry comes first, so whatever the real call records in turn stands after it. For
 * requests, the connection also raises a shared counter before sending and wraps the caller's
 * callback to lower it when the answer comes. Storage writes go through one helper that formats
 * the entry.
 */
#include "support/facade/RecordingServices.h"

namespace zorvan::testing {

void TimelineLogSink::write(platform::LogLevel level, std::string_view line) {
  // The view is copied into a string because the timeline keeps the entry after this call returns.
  // The level is not part of the entry, only passed on.
  timeline_->add("log " + std::string(line));
  if (next_) next_->write(level, line);
}

void RecordingConnection::execute(const std::string& address, const std::optional<std::string>& token,
                                  const std::optional<Value>& parameters, const std::string& method, Result result) {
  timeline_->add("http " + method + " " + address);
  // Counted before the request goes out, since an answer delivered during the call itself would
  // otherwise lower the counter first and take it to -1.
  ++*inFlight_;
  real_->execute(address, token, parameters, method,
                 [inFlight = inFlight_, result = std::move(result)](const std::optional<Value>& dictionary,
                                                                     const std::optional<Error>& error) {
                   // Lowered before the caller's callback runs, so that callback no longer sees
                   // its own request as waiting. The lambda holds the counter itself and not the
                   // wrapper, so a late answer works even after the wrapper is gone.
                   --*inFlight;
                   if (result) result(dictionary, error);
                 });
}

void RecordingConnection::executeCall(std::shared_ptr<const ZorvanHttpCall> call, Prepare prepare, Result result) {
  // Method and address are read before the call is moved away below; after the move the pointer is
  // empty.
  timeline_->add("http " + call->method + " " + call->address);
  ++*inFlight_;
  real_->executeCall(std::move(call), std::move(prepare),
                     [inFlight = inFlight_, result = std::move(result)](const std::optional<Value>& dictionary,
                                                                         const std::optional<Error>& error) {
                       --*inFlight;
                       if (result) result(dictionary, error);
                     });
}

void RecordingConnection::upload(const std::string& address, const std::optional<std::string>& token,
                                 const std::string& filePath, UploadResult result) {
  timeline_->add("http UPLOAD " + address);
  ++*inFlight_;
  real_->upload(address, token, filePath, [inFlight = inFlight_, result = std::move(result)](const std::optional<Error>& error) {
    --*inFlight;
    if (result) result(error);
  });
}

void RecordingStorage::add(const std::string& operation, const std::string& key, const std::string& value) {
  // An empty value is left out, so saving "" under key "k" gives "storage saveString k", with no
  // space at the end.
  timeline_->add("storage " + operation + " " + key + (value.empty() ? "" : " " + value));
}

void RecordingStorage::saveDictionary(const Value& dictionary, const std::string& key) {
  add("saveDictionary", key);
  real_->saveDictionary(dictionary, key);
}
void RecordingStorage::saveArray(const Value& array, const std::string& key) {
  add("saveArray", key);
  real_->saveArray(array, key);
}
void RecordingStorage::saveString(const std::string& value, const std::string& key) {
  add("saveString", key, value);
  real_->saveString(value, key);
}
void RecordingStorage::saveBool(bool value, const std::string& key) {
  add("saveBool", key, value ? "true" : "false");
  real_->saveBool(value, key);
}
void RecordingStorage::saveDouble(double value, const std::string& key) {
  // Only the key is recorded for doubles, as for dictionaries and arrays, so a test must load the
  // value to check it.
  add("saveDouble", key);
  real_->saveDouble(value, key);
}
void RecordingStorage::saveNSInteger(std::int64_t value, const std::string& key) {
  add("saveNSInteger", key, std::to_string(value));
  real_->saveNSInteger(value, key);
}
void RecordingStorage::saveInt64(std::int64_t value, const std::string& key) {
  add("saveInt64", key, std::to_string(value));
  real_->saveInt64(value, key);
}
void RecordingStorage::removeObjectForKeyDefaults(const std::string& key) {
  add("removeObjectForKeyDefaults", key);
  real_->removeObjectForKeyDefaults(key);
}
void RecordingStorage::removeObject(const std::string& key) {
  add("removeObject", key);
  real_->removeObject(key);
}
void RecordingStorage::saveTokenToDefaults(const std::optional<ZorvanToken>& token) {
  // Records only whether a token was given, not its content. The word takes the place of the key
  // in the entry.
  add("saveTokenToDefaults", token ? "token" : "none");
  real_->saveTokenToDefaults(token);
}
void RecordingStorage::saveAccountDataToDefaults(const std::optional<ZorvanAccountData>& account) {
  add("saveAccountDataToDefaults", account ? std::to_string(account->userGameId()) : "none");
  real_->saveAccountDataToDefaults(account);
}

}  // namespace zorvan::testing
