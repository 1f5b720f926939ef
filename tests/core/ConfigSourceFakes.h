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

// A connection that records each request and lets the test answer it: `result` runs the call's
// preparation, then its result, on the answer handed over; `prepare` and `deliver` are the two
// halves, for a test that runs them on the threads the real connection uses.
struct FakeConnection final : ZorvanHttpConnectionProtocol {
  using Answer = std::function<void(std::optional<Value> dictionary, std::optional<Error> error)>;
  struct Request {
    std::string address;
    std::optional<std::string> token;
    std::optional<Value> parameters;
    std::string method;
    Answer result;
    Prepare prepare;
    Result deliver;
  };
  void execute(const std::string& address, const std::optional<std::string>& token,
               const std::optional<Value>& parameters, const std::string& method, Result result) override {
    executeCall(std::make_shared<const ZorvanHttpCall>(ZorvanHttpCall{address, token, parameters, method}), nullptr,
                std::move(result));
  }
  void executeCall(std::shared_ptr<const ZorvanHttpCall> call, Prepare prepare, Result result) override {
    requests.push_back({call->address, call->token, call->parameters, call->method,
                        [prepare, result](std::optional<Value> dictionary,
                                                                                 std::optional<Error> error) {
                          if (prepare) prepare(dictionary, error);
                          if (result) result(dictionary, error);
                        },
                        prepare, result});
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
