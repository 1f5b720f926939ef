#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/config/ZorvanBundleProtocol.h"

namespace zorvan::testing {

// A resource bundle with the texts a test gives it and files from a folder (the built resource
// bundle by default).
class FakeBundle final : public ZorvanBundleProtocol {
 public:
  FakeBundle();
  explicit FakeBundle(std::string directory) : directory_(std::move(directory)) {}

  std::map<std::string, std::string> strings;
  // Takes the texts of one language's string table of the folder ("en", "ru"); false when unreadable.
  bool useStringTable(const std::string& language);

  std::string string(const std::string& key) override;
  std::optional<std::string> path(const std::optional<std::string>& resource,
                                  const std::optional<std::string>& type) override;
  const platform::Bundle& getBundle() override { throw std::logic_error("FakeBundle has no platform bundle"); }
  std::optional<std::string> mainPath(const std::optional<std::string>&, const std::optional<std::string>&) override {
    return std::nullopt;
  }
  std::optional<Value> object(const std::string&) override { return std::nullopt; }

 private:
  std::string directory_;
};

}  // namespace zorvan::testing
