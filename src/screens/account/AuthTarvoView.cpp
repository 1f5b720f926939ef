/*
 * Stacks a close bar above a web page and lays a white spinner over the page while isProgressBar
 * is set. The model drives that flag through its isLoaderVisible stream, and it is told through
 * screenGone when the screen disappears.
 */
#include "screens/account/AuthTarvoView.h"

#include "platform/web/WebView.h"
#include "presentation/color/ColorFromHex.h"
#include "presentation/widgets/WebView.h"

namespace zorvan {

using namespace platform::ui;

AuthTarvoView::AuthTarvoView(std::shared_ptr<AuthTarvoViewModel> model, bool isProgressBar)
    : model(std::move(model)), isProgressBar(isProgressBar) {}

Node AuthTarvoView::body(const Environment& environment) const {
  // The handlers below capture this shared pointer, not the view, so the model stays alive as long
  // as any of them does.
  auto m = model;
  auto closeBar =
      hstack({spacer(), button([m] { m->close(); },
                               image(m->image("header_icon_close@2x")).renderingMode(TemplateRenderingMode::original))
                            .padding(Edge::trailing)
                            .padding(Edge::top)});
  // The spinner comes second in the stack, so it is drawn over the page instead of taking space
  // beside it.
  auto page = zstack(
      {WebView(m, std::make_shared<platform::UserContentController>()).body(environment), when(isProgressBar(), [] {
         return progressView().progressViewStyle(ProgressStyle::circular).tint(ViewColor::white());
       })});
  return vstack({std::move(closeBar), std::move(page)})
      .background(colorFromHex("ff2f2e4e"))
      .ignoresSafeArea(SafeAreaRegions::all, Edge::bottom)
      .onReceive<bool>(m->isLoaderVisible, [flag = isProgressBar](const bool& visible) { flag.set(visible); })
      .onDisappear([m] { m->screenGone(); });
}

}  // namespace zorvan
