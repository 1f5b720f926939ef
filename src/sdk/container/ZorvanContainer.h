#pragma once

namespace zorvan {

// The one place that knows which class serves which protocol: registers every service of the
// library in the shared container, in a fixed order, before anything is resolved.
class ZorvanContainer {
 public:
  ZorvanContainer() = delete;

  // The six groups below in order, then the router, the authorize service and the facade.
  static void registerAllServices();
  static void registerApiServices();
  static void registerCoreServices();
  static void registerFirebaseServices();
  static void registerSkinServices();
  static void registerSocialServices();
  static void registerAnalyticsServices();
};

}  // namespace zorvan
