/*
 * Serves configuration lookups from a JSON object in memory that a test fills in directly. The
 * typed getters, and the checkJson variants through them, end in getObjectConfig, which does the
 * one key lookup; the getter then checks the JSON type of what it found. A value of the wrong type
 * counts as a missing key and gives the default or nullopt.
 */
#pragma once

#include <optional>
#include <string>

#include "core/config/ZorvanJsonConfigProtocol.h"

namespace zorvan::testing {

// Answers from a dictionary of values, key by key; everything else answers the default.
class FakeJsonConfig final : public ZorvanJsonConfigProtocol {
 public:
  Value values = Value::object();

  std::string checkJsonWithString(const std::string& key, const std::string& d) override { return getString(key, d); }
  std::optional<std::string> checkJsonWithString(const std::string& key) override { return getString(key); }
  std::optional<Value> checkJsonWithArray(const std::string& key) override { return getArray(key); }
  std::optional<Value> checkJsonWithDictionary(const std::string& key) override { return getDictionary(key); }
  bool checkJsonWithBool(const std::string& key, bool d) override { return getBool(key, d); }
  void fetch(FetchCompletion completion) override {
    // Completes before returning, because there is nothing to load; an empty completion is
    // allowed.
    if (completion) completion(std::nullopt);
  }
  std::optional<std::string> getString(const std::string& key) override {
    auto v = getObject(key);
    return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
  }
  std::string getString(const std::string& key, const std::string& d) override { return getString(key).value_or(d); }
  std::int64_t getInteger(const std::string& key, std::int64_t d) override {
    auto v = getObject(key);
    // Floating-point values pass is_number as well, so a stored 2.7 answers 2 here and 2.7 from
    // getNumber.
    return v && v->is_number() ? v->get<std::int64_t>() : d;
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
  bool getBool(const std::string& key, bool d) override {
    auto v = getObject(key);
    // Only a JSON boolean counts: with d true, a stored 0 still answers true.
    return v && v->is_boolean() ? v->get<bool>() : d;
  }
  double getNumber(const std::string& key, double d) override {
    auto v = getObject(key);
    return v && v->is_number() ? v->get<double>() : d;
  }
  std::optional<Value> getObject(const std::string& key) override { return getObjectConfig(key); }
  std::optional<Value> getObjectConfig(const std::string& key) override {
    auto it = values.find(key);
    // A key stored with JSON null is found and answers a null Value, not nullopt.
    return it == values.end() ? std::nullopt : std::optional<Value>(*it);
  }
};

}  // namespace zorvan::testing
