/*
 * Looks up its four texts on construction and closes through the router, with an optional action
 * that runs after the dismissal on acceptance.
 */
#include "screens/dialogs/TrackingTransparencyModel.h"

namespace zorvan {

TrackingTransparencyModel::TrackingTransparencyModel() {
  resolveBundle();
  headerLabel = string("tracking_header");
  textLabel = string("tracking_text");
  btn1Label = string("tracking_btn1");
  btn2Label = string("tracking_btn2");
}

void TrackingTransparencyModel::accept() {
  router->dismiss();
  if (action) action();
}

void TrackingTransparencyModel::close() { router->dismiss(); }

}  // namespace zorvan
