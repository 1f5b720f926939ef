/*
 * Forwards text and path lookups to the held bundle, and mainPath and object to the application
 * that application() returns at that moment.
 */
#include "core/config/ZorvanBundle.h"

#include "platform/application/Application.h"
#include "platform/application/Bundle.h"

namespace zorvan {

// A null bundle is replaced by one made from an empty string, so bundle_ is never null and the
// methods use it unchecked.
ZorvanBundle::ZorvanBundle(std::shared_ptr<const platform::Bundle> bundle,
                           std::shared_ptr<const platform::Application> application)
    : bundle_(bundle ? std::move(bundle) : std::make_shared<const platform::Bundle>("")),
      application_(std::move(application)) {}

// The fallback is not stored, so each call sees the application that is current then.
std::shared_ptr<const platform::Application> ZorvanBundle::application() const {
  return application_ ? application_ : platform::Application::current();
}

std::string ZorvanBundle::string(const std::string& key) { return bundle_->localizedString(key); }

std::optional<std::string> ZorvanBundle::path(const std::optional<std::string>& resource,
                                              const std::optional<std::string>& type) {
  return bundle_->pathForResource(resource, type);
}

// The reference relies on this object's share of the bundle; don't keep it longer.
const platform::Bundle& ZorvanBundle::getBundle() { return *bundle_; }

std::optional<std::string> ZorvanBundle::mainPath(const std::optional<std::string>& resource,
                                                  const std::optional<std::string>& type) {
  return application()->mainBundle().pathForResource(resource, type);
}

std::optional<Value> ZorvanBundle::object(const std::string& key) { return application()->infoValue(key); }

}  // namespace zorvan
