#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

namespace zorvan {

// Configuration lookup: remote configuration, then the downloaded parameter set, then the
// application's property list, trying the spellings of keys that carry the library's prefix.
class ZorvanJsonConfigProtocol {
 public:
  using FetchCompletion = std::function<void(const std::optional<Error>& error)>;

  virtual ~ZorvanJsonConfigProtocol() = default;

  virtual std::string checkJsonWithString(const std::string& key, const std::string& defaultValue) = 0;
  virtual std::optional<std::string> checkJsonWithString(const std::string& key) = 0;
  virtual std::optional<Value> checkJsonWithArray(const std::string& key) = 0;
  virtual std::optional<Value> checkJsonWithDictionary(const std::string& key) = 0;
  virtual bool checkJsonWithBool(const std::string& key, bool defaultValue) = 0;
  // Fetches the remote configuration and the parameter set; the completion runs once.
  virtual void fetch(FetchCompletion completion) = 0;
  virtual std::optional<std::string> getString(const std::string& key) = 0;
  virtual std::string getString(const std::string& key, const std::string& defaultValue) = 0;
  virtual std::int64_t getInteger(const std::string& key, std::int64_t defaultValue) = 0;
  virtual std::optional<Value> getArray(const std::string& key) = 0;
  virtual std::optional<Value> getDictionary(const std::string& key) = 0;
  virtual bool getBool(const std::string& key) = 0;
  virtual bool getBool(const std::string& key, bool defaultValue) = 0;
  virtual double getNumber(const std::string& key, double defaultValue) = 0;
  // The value found by the key-variant search, or none.
  virtual std::optional<Value> getObject(const std::string& key) = 0;
  // The value found for exactly this key, or none.
  virtual std::optional<Value> getObjectConfig(const std::string& key) = 0;
};

}  // namespace zorvan
