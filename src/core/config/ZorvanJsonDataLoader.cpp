/*
 * Loads JSON dictionaries of texts from a bundled file or over HTTP and hands each result to a
 * completion. A bundled file is read and parsed on the global executor, then the result goes to
 * the main queue. A remote answer is checked by the first callback given to the connection, before
 * the second passes it on. Both paths apply isTextDictionary, and neither captures the loader, so
 * a pending load does not depend on its lifetime.
 */
#include "core/config/ZorvanJsonDataLoader.h"

#include "platform/files/FileSystem.h"
#include "platform/json/BoundedJson.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan {

namespace {

// The platform's domain and codes for a failed file read and for invalid JSON.
constexpr const char* kFileErrorDomain = "NSCocoaErrorDomain";
constexpr std::int64_t kFileReadErrorCode = 256;
constexpr std::int64_t kJsonErrorCode = 3840;

// An empty object passes, while {"a": 1} fails because one value that is not a string rejects the
// whole dictionary.
bool isTextDictionary(const Value& value) {
  if (!value.is_object()) return false;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
  }
  return true;
}

struct Loaded {
  std::optional<Value> dictionary;
  std::optional<Error> error;
};

Loaded readJsonFile(const std::string& path) {
  std::string problem;
  auto text = platform::readRegularFile(path, platform::kMaxJsonBytes, &problem);
  if (!text) {
    return {std::nullopt, Error(kFileErrorDomain, kFileReadErrorCode,
                                Value{{kLocalizedDescriptionKey, problem.empty() ? path + " does not exist" : problem}})};
  }
  platform::JsonError error;
  auto json = platform::parseJson(*text, &error);
  if (!json) {
    return {std::nullopt,
            Error(kFileErrorDomain, kJsonErrorCode, Value{{kLocalizedDescriptionKey, path + ": " + error.message()}})};
  }
  // Valid JSON of the wrong shape leaves both members empty, so callers must not take a missing
  // error for success.
  if (!isTextDictionary(*json)) return {};
  return {std::move(*json), std::nullopt};
}

}  // namespace

ZorvanJsonDataLoader::ZorvanJsonDataLoader(std::shared_ptr<ZorvanHttpConnectionProtocol> connection,
                                           std::shared_ptr<ZorvanBundleProtocol> bundle)
    : connection_(std::move(connection)), bundle_(std::move(bundle)) {}

void ZorvanJsonDataLoader::loadJson(const std::string& name, Completion completion) {
  auto path = bundle_ ? bundle_->path(name, std::string("json")) : std::nullopt;
  if (!path) {
    platform::dispatchMain([completion = std::move(completion)] {
      if (completion) completion(std::nullopt, Error::make(-3001, "File path of json file is not correct!"));
    });
    return;
  }
  // The task is mutable so that the completion can be moved on into the main-queue block; a const
  // capture would be copied.
  platform::globalExecutor().post([path = *path, completion = std::move(completion)]() mutable {
    auto loaded = std::make_shared<Loaded>(readJsonFile(path));
    platform::dispatchMain([loaded, completion = std::move(completion)] {
      if (completion) completion(loaded->dictionary, loaded->error);
    });
  });
}

void ZorvanJsonDataLoader::loadRemoteJson(const std::string& address, Completion completion) {
  // Here the completion runs on the caller's thread before loadRemoteJson returns.
  if (!connection_) {
    if (completion) completion(std::nullopt, Error::make(-1, "No connection to load " + address));
    return;
  }
  // Checked where the answer is read; the main queue gets a text dictionary or none.
  connection_->executeCall(
      std::make_shared<const ZorvanHttpCall>(ZorvanHttpCall{address, std::nullopt, std::nullopt, "GET"}),
      [](std::optional<Value>& dictionary, const std::optional<Error>&) {
        // Only the dictionary is dropped; no error is set in its place.
        if (dictionary && !isTextDictionary(*dictionary)) dictionary.reset();
      },
      [completion = std::move(completion)](const std::optional<Value>& dictionary, const std::optional<Error>& error) {
        if (completion) completion(dictionary, error);
      });
}

}  // namespace zorvan
