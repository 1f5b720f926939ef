#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanBundleProtocol.h"

namespace zorvan {

// Reads JSON dictionaries of texts from the resource bundle or from the network.
class ZorvanJsonDataLoader {
 public:
  // A dictionary whose values are all texts, or none; and an error, or none.
  using Completion = std::function<void(const std::optional<Value>& dictionary, const std::optional<Error>& error)>;

  ZorvanJsonDataLoader(std::shared_ptr<ZorvanHttpConnectionProtocol> connection,
                       std::shared_ptr<ZorvanBundleProtocol> bundle);

  // Resource "<name>.json" of the resource bundle. The file is read off the caller's thread and
  // the completion runs on the main queue. No such file: code -3001; an unreadable file or
  // invalid JSON: that error; JSON that is not a dictionary of texts: neither dictionary nor error.
  void loadJson(const std::string& name, Completion completion);
  // A GET of the address; the completion runs where the connection answers (the main queue).
  void loadRemoteJson(const std::string& address, Completion completion);

 private:
  const std::shared_ptr<ZorvanHttpConnectionProtocol> connection_;
  const std::shared_ptr<ZorvanBundleProtocol> bundle_;
};

}  // namespace zorvan
