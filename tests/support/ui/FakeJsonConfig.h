/*
 * Answers configuration lookups from one JSON object held in memory. The typed getters fetch the
 * value through getObject() and check its kind before converting, so a missing key and a value of
 * the wrong kind end the same way, in the default or in none. The checkJson calls forward to these
 * getters, so both families give the same answers. Keys are looked up at the top level as they
 * stand.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/config/ZorvanJsonConfigProtocol.h"

namespace zorvan::testing {

// Configuration answered from a dictionary the test fills; the fetch completes at once.
class FakeJsonConfig final : public ZorvanJsonConfigProtocol {
 public:
  // Starts as an empty object. If a test assigns another kind of value, contains() finds no key
  // and the lookups fall back to their defaults.
  Value values = Value::object();

  std::string checkJsonWithString(const std::string& key, const std::string& defaultValue) override {
    return getString(key, defaultValue);
  }
  std::optional<std::string> checkJsonWithString(const std::string& key) override { return getString(key); }
  std::optional<Value> checkJsonWithArray(const std::string& key) override { return getArray(key); }
  std::optional<Value> checkJsonWithDictionary(const std::string& key) override { return getDictionary(key); }
  bool checkJsonWithBool(const std::string& key, bool defaultValue) override { return getBool(key, defaultValue); }
  void fetch(FetchCompletion completion) override {
    // Runs inside fetch(), before it returns, so the caller must have its state ready before
    // fetching.
    if (completion) completion(std::nullopt);
  }
  std::optional<std::string> getString(const std::string& key) override {
    auto v = getObject(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
  }
  std::string getString(const std::string& key, const std::string& defaultValue) override {
    return getString(key).value_or(defaultValue);
  }
  std::int64_t getInteger(const std::string& key, std::int64_t defaultValue) override {
    auto v = getObject(key);
    // Only a stored integer counts: 3 is returned, while 3.0 or "3" gives the default. getNumber()
    // accepts both 3 and 3.0.
    return v && v->is_number_integer() ? v->get<std::int64_t>() : defaultValue;
  }
  std::optional<Value> getArray(const std::string& key) override {
    auto v = getObject(key);
    return v && v->is_array() ? v : std::nullopt;
  }
  std::optional<Value> getDictionary(const std::string& key) override {
    auto v = getObject(key);
    return v && v->is_object() ? v : std::nullopt;
  }
  bool getBool(const std::string& key) override { return getBool(key, false); }
  bool getBool(const std::string& key, bool defaultValue) override {
    auto v = getObject(key);
    // There is no conversion from other kinds, so a stored 1 or "true" gives the default.
    return v && v->is_boolean() ? v->get<bool>() : defaultValue;
  }
  double getNumber(const std::string& key, double defaultValue) override {
    auto v = getObject(key);
    return v && v->is_number() ? v->get<double>() : defaultValue;
  }
  // Answers a copy, so changing it leaves the dictionary alone. A key stored with null counts as
  // present and gives a null value here, which the typed getters then reject.
  std::optional<Value> getObject(const std::string& key) override {
    if (!values.contains(key)) return std::nullopt;
    return values.at(key);
  }
  std::optional<Value> getObjectConfig(const std::string& key) override { return getObject(key); }
};

}  // namespace zorvan::testing
