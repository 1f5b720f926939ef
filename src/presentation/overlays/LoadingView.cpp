/*
 * Builds a circular progress indicator and picks its tint from the environment on each call,
 * inside a fixed square frame.
 */
#include "presentation/overlays/LoadingView.h"

namespace zorvan {

using namespace platform::ui;

Node LoadingView::body(const Environment& environment) const {
  return vstack({progressView()
                     .progressViewStyle(ProgressStyle::circular)
                     .tint(environment.isDark() ? ViewColor::white() : ViewColor::black())})
      .frame(120, 120, Alignment::center());
}

}  // namespace zorvan
