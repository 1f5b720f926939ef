#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/storage/ZorvanStorageDataProtocol.h"

namespace zorvan {

// Configuration lookup over three sources: the remote configuration (a non-empty text), the
// downloaded parameter set in user defaults, the application's property list. A lookup is called
// from the game's frame loop, so each key's resolution (every spelling, every source) is kept until
// the remote values or user defaults change; the stored parameter set is read in place, never copied.
// Each thread keeps a copy of the resolutions it asked for, so a repeated lookup takes no lock and
// touches no reference count: two counter reads and one hash lookup.
class ZorvanJsonConfig final : public ZorvanJsonConfigProtocol {
 public:
  // The user-defaults key of the downloaded parameter set.
  static constexpr const char* kParameterSetKey = "key_data_json";
  // The user-defaults key of the set's launch part: the set's entries for the keys looked up
  // before it was stored (the launch hook's among them), with the list of those keys. While a
  // large set still loads at the next launch, these keys are answered from the part.
  static constexpr const char* kLaunchPartKey = "key_data_json_launch";
  // At most this many keys, each with entries of at most kMaxLaunchEntryBytes (encoded).
  static constexpr std::size_t kMaxLaunchKeys = 64;
  static constexpr std::size_t kMaxLaunchEntryBytes = 1024;

  ZorvanJsonConfig();

  std::string checkJsonWithString(const std::string& key, const std::string& defaultValue) override;
  std::optional<std::string> checkJsonWithString(const std::string& key) override;
  std::optional<Value> checkJsonWithArray(const std::string& key) override;
  std::optional<Value> checkJsonWithDictionary(const std::string& key) override;
  bool checkJsonWithBool(const std::string& key, bool defaultValue) override;
  void fetch(FetchCompletion completion) override;
  std::optional<std::string> getString(const std::string& key) override;
  std::string getString(const std::string& key, const std::string& defaultValue) override;
  std::int64_t getInteger(const std::string& key, std::int64_t defaultValue) override;
  std::optional<Value> getArray(const std::string& key) override;
  std::optional<Value> getDictionary(const std::string& key) override;
  bool getBool(const std::string& key) override;
  bool getBool(const std::string& key, bool defaultValue) override;
  double getNumber(const std::string& key, double defaultValue) override;
  std::optional<Value> getObject(const std::string& key) override;
  std::optional<Value> getObjectConfig(const std::string& key) override;

  // The parameter set's name: the property list's ZorvanAppConfig, else TarvoAppConfig, else
  // AppConfig; the first one present must be text.
  std::optional<std::string> appConfigName();

 private:
  // Runs read on the key's resolved value (none: nowhere), under the memo's lock; read must not
  // call out.
  template <class Read>
  auto withResolved(const std::string& key, Read&& read);
  // The key's resolution for these counts, from the shared memo or the sources; the memo's epoch
  // when it is kept there, none when a newer state of the sources replaced it meanwhile.
  std::optional<std::uint64_t> resolveShared(const std::string& key, std::uint64_t remote, std::uint64_t defaults,
                                             std::optional<Value>& found);
  std::optional<Value> resolve(const std::string& key, const Value* parameters);
  std::optional<Value> resolveOneSpelling(const std::string& key, const Value* parameters);

  // Collaborators, resolved on first use. Shared with fetches still under way.
  struct Sources {
    Lazy<ZorvanHttpConnectionProtocol> connection;
    Lazy<ZorvanConfigFirebaseProtocol> configFirebase;
    Lazy<ZorvanStorageDataProtocol> storageData;
    Lazy<ZorvanBundleProtocol> bundle;
    // The keys looked up until the first set is stored, for its launch part.
    std::mutex launchMutex;
    std::vector<std::string> launchLookups;
    bool setStored = false;
  };
  void noteLaunchLookup(const std::string& key);
  // The launch part's entries when it covers the key, else none.
  std::shared_ptr<const Value> launchPartFor(const std::string& key);
  static void fetchServerParams(const std::shared_ptr<Sources>& sources, std::optional<std::string> name,
                                FetchCompletion completion);

  const std::shared_ptr<Sources> sources_;
  // The two sources asked on every lookup, as plain pointers once resolved: sources_ holds them
  // for this object's life and never replaces them.
  ZorvanConfigFirebaseProtocol* remoteSource();
  ZorvanStorageDataProtocol* defaultsSource();
  std::atomic<ZorvanConfigFirebaseProtocol*> remoteSource_{nullptr};
  std::atomic<ZorvanStorageDataProtocol*> defaultsSource_{nullptr};
  // Tells this object's resolutions in a thread's copy from another's.
  const std::uint64_t serial_;

  // The resolutions of one state of the sources: the remote values' generation and the stored
  // parameter set (checked by identity when user defaults moved).
  std::mutex memoMutex_;
  bool memoValid_ = false;
  std::uint64_t memoRemote_ = 0;
  std::uint64_t memoDefaults_ = 0;
  std::weak_ptr<const Value> memoParameters_;
  std::uint64_t memoEpoch_ = 0;  // moves whenever memo_ is emptied
  std::unordered_map<std::string, std::optional<Value>> memo_;
};

}  // namespace zorvan
