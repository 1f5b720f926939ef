/*
 * Finds pictures and texts through the resource bundle; while `bundle` is empty, a picture comes
 * back empty and a text comes back as its own key.
 */
#include "presentation/viewmodel/ViewModel.h"

#include "core/container/Container.h"

namespace zorvan {

void ViewModel::resolveBundle() {
  if (auto container = Container::shared()) bundle = container->resolveOptional<ZorvanBundleProtocol>();
}

platform::Image ViewModel::image(const std::string& name) const {
  if (!bundle) return {};
  auto path = bundle->path(name, std::string("png"));
  if (!path) return {};
  // A path that yields no image ends the same way as a missing one: an empty image.
  return platform::Image::fromFile(*path).value_or(platform::Image{});
}

std::string ViewModel::string(const std::string& key) const { return bundle ? bundle->string(key) : key; }

}  // namespace zorvan
