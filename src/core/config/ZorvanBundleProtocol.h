#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

namespace platform {
class Bundle;
}

// The library's resource bundle (localised texts, images, fonts, JSON files) and the
// application's property list.
class ZorvanBundleProtocol {
 public:
  virtual ~ZorvanBundleProtocol() = default;
  // The localised text of the key; the key itself when the table has none.
  virtual std::string string(const std::string& key) = 0;
  virtual std::optional<std::string> path(const std::optional<std::string>& resource,
                                          const std::optional<std::string>& type) = 0;
  virtual const platform::Bundle& getBundle() = 0;
  // A resource of the application's main bundle.
  virtual std::optional<std::string> mainPath(const std::optional<std::string>& resource,
                                              const std::optional<std::string>& type) = 0;
  // The value of the key in the application's property list.
  virtual std::optional<Value> object(const std::string& key) = 0;
};

}  // namespace zorvan
