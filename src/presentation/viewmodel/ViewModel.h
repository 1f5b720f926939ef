#pragma once

#include <memory>
#include <string>

#include "core/config/ZorvanBundleProtocol.h"
#include "platform/graphics/Image.h"
#include "platform/observation/ObservableObject.h"

namespace zorvan {

// Base of most screens' view models: an observable object with the resource bundle. The base
// leaves `bundle` empty; each derived view model calls resolveBundle() in its own constructor.
class ViewModel : public platform::ObservableObject {
 public:
  ViewModel() = default;

  // The bundle's PNG of that name, or an empty image.
  virtual platform::Image image(const std::string& name) const;
  // The bundle's text of a key, or the key itself.
  std::string string(const std::string& key) const;

  std::shared_ptr<ZorvanBundleProtocol> bundle;

 protected:
  void resolveBundle();
};

}  // namespace zorvan
