#pragma once

#include <map>
#include <stdexcept>
#include <vector>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanConfigFirebaseProtocol.h"

namespace zorvan::testing {

// Remote configuration whose texts the test sets (through set(), which moves the generation);
// fetches complete at once.
struct FakeRemoteConfig final : ZorvanConfigFirebaseProtocol {
  void fetchRemoteConfig(std::function<void(const std::optional<Error>&)> completion) override {
    ++fetches;
    completion(std::nullopt);
  }
  std::optional<std::string> getString(const std::string& key) override {
    ++reads;
    auto it = texts.find(key);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
  std::uint64_t valuesGeneration() const override { return generation; }
  void set(const std::string& key, const std::string& text) {
    texts[key] = text;
    ++generation;
  }
  std::map<std::string, std::string> texts;
  std::uint64_t generation = 0;
  int fetches = 0;
  int reads = 0;
};

// A connection that records each request and lets the test answer it.
struct FakeConnection final : ZorvanHttpConnectionProtocol {
  struct Request {
    std::string address;
    std::optional<std::string> token;
    std::optional<Value> parameters;
    std::string method;
    Result result;
  };
  void execute(const std::string& address, const std::optional<std::string>& token,
               const std::optional<Value>& parameters, const std::string& method, Result result) override {
    requests.push_back({address, token, parameters, method, std::move(result)});
  }
  void upload(const std::string&, const std::optional<std::string>&, const std::string&, UploadResult) override {}
  std::vector<Request> requests;
};

// A resource bundle without resources over a property list the test sets.
struct PlistBundle final : ZorvanBundleProtocol {
  std::string string(const std::string& key) override { return key; }
  std::optional<std::string> path(const std::optional<std::string>&, const std::optional<std::string>&) override {
    return std::nullopt;
  }
  const platform::Bundle& getBundle() override { throw std::logic_error("no bundle in this fake"); }
  std::optional<std::string> mainPath(const std::optional<std::string>&, const std::optional<std::string>&) override {
    return std::nullopt;
  }
  std::optional<Value> object(const std::string& key) override {
    auto it = plist.find(key);
    if (it == plist.end()) return std::nullopt;
    return *it;
  }
  Value plist = Value::object();
};

}  // namespace zorvan::testing
