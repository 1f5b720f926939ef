/*
 * The show, dismiss and agreement calls first pass through deferUnlessMain(), which re-posts a
 * call made off the main thread and ends it there, so the work below that line happens on the main
 * thread. Screen methods then build a view, with its model where it has one, and give it to
 * presentScreen(), which wraps it in a hosting controller for the delegate or the top-most
 * controller. Controllers presented here are noted weakly in presented_, and dismiss() consults
 * that list. The loading view and toasts take another path: they are added as subviews of the
 * overlay window and never enter the list.
 */
#include "sdk/router/ZorvanRouter.h"

#include <chrono>
#include <future>

#include "core/container/Container.h"
#include "sdk/facade/SharedFacade.h"
#include "core/settings/ServiceAddresses.h"
#include "core/utils/UiColorFromHex.h"
#include "platform/application/UrlOpener.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ApplicationScenes.h"
#include "platform/url/Url.h"
#include "presentation/overlays/LoadingView.h"
#include "presentation/overlays/ToastView.h"
#include "presentation/widgets/SharedSheet.h"
#include "screens/account/AttentionAuthView.h"
#include "screens/account/AuthTarvoView.h"
#include "screens/account/AuthView.h"
#include "screens/account/DeletingAccountView.h"
#include "screens/account/ProfileView.h"
#include "screens/account/ZorvanEULAView.h"
#include "screens/dialogs/AlertView.h"
#include "screens/dialogs/AttentionView.h"
#include "screens/dialogs/ErrorView.h"
#include "screens/dialogs/HintView.h"
#include "screens/dialogs/IDFAView.h"
#include "screens/dialogs/LogCollectorView.h"
#include "screens/dialogs/TrackingTransparencyView.h"
#include "screens/dialogs/TroublesDialogView.h"
#include "screens/rating/FeedbackView.h"
#include "screens/rating/FinishView.h"
#include "screens/rating/MainRateView.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan {

using platform::LayoutAnchor;
using platform::LayoutConstraint;

namespace {

constexpr platform::Duration kToastLifetime = platform::seconds(3.0);
// How long a caller off the main thread waits for the main queue to answer getRootViewController().
constexpr auto kRootQueryWait = std::chrono::seconds(5);

// Ties each listed anchor to the same anchor of the other view with no offset: the four edges
// stretch the view over the other, while centerX and centerY only centre it and leave its size to
// its content. Call it after addSubview, because the two views need a common ancestor when the
// constraints are activated.
void pin(const std::shared_ptr<platform::UiView>& view, const std::shared_ptr<platform::UiView>& to,
         std::initializer_list<LayoutAnchor> anchors) {
  std::vector<LayoutConstraint> constraints;
  for (auto anchor : anchors) constraints.push_back(LayoutConstraint{view, anchor, to, anchor, 0});
  platform::UiView::activate(constraints);
}

// Lays the content over the whole window inside a clear container that lets touches through to
// the game and its screens, and places it in the container by the given anchors.
void addOverlay(const std::shared_ptr<platform::Window>& window, const std::shared_ptr<platform::UiView>& container,
                const std::shared_ptr<platform::UiView>& content, std::initializer_list<LayoutAnchor> placement) {
  for (const auto& view : {container, content}) {
    // Left on, the platform would derive constraints of its own from the view's frame, and these
    // would conflict with the pinned ones.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setBackgroundColor(platform::ViewColor::clear());
  }
  // This also takes the container's subviews out of touch handling, so the content itself cannot
  // be tapped, and the loading view does not block the game under it.
  container->setUserInteractionEnabled(false);
  window->addSubview(container);
  pin(container, window, {LayoutAnchor::top, LayoutAnchor::leading, LayoutAnchor::bottom, LayoutAnchor::trailing});
  container->addSubview(content);
  pin(content, container, placement);
}

}  // namespace

// The operation is a lambda that repeats the caller's own call. When it runs on the main thread
// the same method is entered again, gets false here and does its work. The lambda must capture its
// arguments by value, since the original caller has returned by then. The router must be owned by
// a shared_ptr: otherwise weak_from_this() is empty and the queued call is dropped.
template <class F>
bool ZorvanRouter::deferUnlessMain(F&& operation) {
  if (platform::isMainThread()) return false;
  // Held weakly, so a queued call does not prolong the router's life and does nothing once the
  // router is gone.
  platform::RunLoop::main().post([weak = weak_from_this(), op = std::forward<F>(operation)]() mutable {
    if (auto self = weak.lock()) op(*self);
  });
  return true;
}

ZorvanRouter::ZorvanRouter()
    : overlayContainer_(std::make_shared<platform::UiView>()),
      loadingController_(platform::HostingController::make(std::make_shared<LoadingView>())) {
  // Resolved once: a logger registered after this router is made is not picked up, and without one
  // both log methods do nothing.
  if (auto container = Container::shared()) logger_ = container->resolveOptional<ZorvanLoggerProtocol>();
}

void ZorvanRouter::logVerbose(const std::string& message) const {
  if (logger_) logger_->verbose(message);
}

void ZorvanRouter::logError(const std::string& message, const std::optional<Error>& error) const {
  if (logger_) logger_->verboseError(message, error);
}

// The first key window among the window scenes' windows, then its presented controllers up to
// the last one that is not being dismissed.
std::shared_ptr<platform::ViewController> ZorvanRouter::topMostViewController() const {
  auto window = platform::ApplicationScenes::shared().keyWindow();
  if (!window) return nullptr;
  auto top = window->rootViewController();
  if (!top) return nullptr;
  // If the root presents A and A presents B, the walk ends at B. While B is being dismissed it
  // ends at A, because a screen presented over a departing controller would be lost with it.
  while (auto next = top->presentedViewController()) {
    if (next->isBeingDismissed()) break;
    top = next;
  }
  return top;
}

// Looks only at the first connected scene that is a window scene: its key window, else its first
// window, else null. Later scenes are not tried. Unlike topMostViewController(), it accepts a
// window that is not key, since an overlay needs no controller to be presented from.
std::shared_ptr<platform::Window> ZorvanRouter::overlayWindow() const {
  for (const auto& scene : platform::ApplicationScenes::shared().connectedScenes()) {
    auto windowScene = std::dynamic_pointer_cast<platform::WindowScene>(scene);
    if (!windowScene) continue;
    const auto& windows = windowScene->windows();
    for (const auto& window : windows) {
      if (window->isKeyWindow()) return window;
    }
    return windows.empty() ? nullptr : windows.front();
  }
  return nullptr;
}

// Expired entries are dropped before each addition, so the list does not grow with every screen
// ever shown. The entries are weak, so a dismissed screen is not kept alive by them.
void ZorvanRouter::remember(const std::shared_ptr<platform::ViewController>& controller) {
  std::erase_if(presented_, [](const auto& weak) { return weak.expired(); });
  presented_.push_back(controller);
}

// The controller must not be null: an expired entry locks to null and would compare equal to it.
// dismiss() therefore tests for null first.
bool ZorvanRouter::presentedByLibrary(const std::shared_ptr<platform::ViewController>& controller) {
  for (const auto& weak : presented_) {
    if (weak.lock() == controller) return true;
  }
  return false;
}

// A screen handed to the delegate counts as shown, but it gets no background here and is not
// remembered, so dismiss() will not close it unless it also goes through show().
bool ZorvanRouter::presentScreen(std::shared_ptr<platform::ui::View> view,
                                 std::optional<platform::ViewColor> background) {
  auto host = platform::HostingController::make(std::move(view));
  host->setModalInPresentation(false);
  // This style keeps the views underneath in place, so the game stays visible wherever the screen
  // is transparent.
  host->setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen);
  // The lock keeps the delegate alive during the call. Once the delegate has been destroyed,
  // screens are presented directly again.
  if (auto handOff = delegate_.lock()) {
    handOff->shouldPresent(host);
    return true;
  }
  auto top = topMostViewController();
  if (!top) {
    logError("root view controller nil");
    return false;
  }
  host->view()->setBackgroundColor(std::move(background));
  remember(host);
  top->present(host, true);
  logVerbose("viewController presented from " + top->description());
  return true;
}

// Only the top-most controller is considered: a library screen lying under one of the game's
// controllers stays up too.
void ZorvanRouter::dismiss() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.dismiss(); })) return;
  auto top = topMostViewController();
  // Only a screen of the library leaves: a controller the game put on top stays.
  if (!top || !presentedByLibrary(top)) return;
  top->dismiss(true);
}

std::shared_ptr<platform::ViewController> ZorvanRouter::getRootViewController() {
  // Answered directly, because posting to the main queue and then waiting for it on the main
  // thread would block the queue that has to answer.
  if (platform::isMainThread()) return topMostViewController();
  // Shared with the queued task, so an answer that comes after the caller has stopped waiting
  // still has a live promise to write to.
  auto answer = std::make_shared<std::promise<std::shared_ptr<platform::ViewController>>>();
  auto future = answer->get_future();
  platform::RunLoop::main().post([weak = weak_from_this(), answer] {
    auto self = weak.lock();
    answer->set_value(self ? self->topMostViewController() : nullptr);
  });
  // The limit keeps two threads that wait for each other from hanging for good. Null can therefore
  // mean a timeout as well as a missing controller or a router that is gone.
  if (future.wait_for(kRootQueryWait) != std::future_status::ready) return nullptr;
  return future.get();
}

// Presents a ready controller as it is, without offering it to the delegate. It is remembered like
// the library's own screens, so dismiss() may close it; a null controller is ignored.
void ZorvanRouter::show(const std::shared_ptr<platform::ViewController>& viewController) {
  if (deferUnlessMain([viewController](ZorvanRouter& r) { r.show(viewController); })) return;
  if (!viewController) return;
  auto top = topMostViewController();
  if (!top) {
    logError("root view controller nil");
    return;
  }
  remember(viewController);
  top->present(viewController, true);
  logVerbose("viewController: " + viewController->description() + ", presented: " + top->description());
}

void ZorvanRouter::showSharingView(const std::vector<Value>& items) {
  if (deferUnlessMain([items](ZorvanRouter& r) { r.showSharingView(items); })) return;
  // Uses show() and not presentScreen(), so the sheet bypasses the delegate and keeps the
  // presentation style it was made with.
  show(platform::HostingController::make(std::make_shared<SharedSheet>(items)));
}

void ZorvanRouter::showLoadingView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showLoadingView(); })) return;
  auto window = overlayWindow();
  if (!window) {
    logError("root window nil");
    return;
  }
  // The same container and controller serve every call, so repeated calls do not stack up and a
  // single dismissLoading() takes the loading view down, however often it was shown.
  addOverlay(window, overlayContainer_, loadingController_->view(), {LayoutAnchor::centerX, LayoutAnchor::centerY});
}

void ZorvanRouter::dismissLoading() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.dismissLoading(); })) return;
  // Removing a view that has no parent does nothing, so this may be called when no loading view is
  // up.
  loadingController_->view()->removeFromSuperview();
  overlayContainer_->removeFromSuperview();
}

void ZorvanRouter::showToastView(const std::string& text) {
  if (deferUnlessMain([text](ZorvanRouter& r) { r.showToastView(text); })) return;
  auto window = overlayWindow();
  if (!window) {
    logError("root window nil");
    return;
  }
  // Each toast has its own container, so toasts can overlap and dismissLoading() does not touch
  // them. The delayed removal does not capture the router either, so a toast leaves on time even
  // if the router is destroyed first.
  auto container = std::make_shared<platform::UiView>();
  auto toast = platform::HostingController::make(std::make_shared<ToastView>(text));
  addOverlay(window, container, toast->view(), {LayoutAnchor::centerX, LayoutAnchor::top});
  // The removal keeps the toast's controller alive until then.
  platform::RunLoop::main().postAfter(kToastLifetime, [toast, container] {
    toast->view()->removeFromSuperview();
    container->removeFromSuperview();
  });
}

void ZorvanRouter::showTroublesDialogView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showTroublesDialogView(); })) return;
  presentScreen(std::make_shared<TroublesDialogView>());
}

void ZorvanRouter::showProfileView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showProfileView(); })) return;
  // weak_from_this().lock() gives null for a router not owned by a shared_ptr, where
  // shared_from_this() would throw.
  presentScreen(std::make_shared<ProfileView>(weak_from_this().lock()));
}

void ZorvanRouter::showAuthView(bool isBinding) {
  if (deferUnlessMain([isBinding](ZorvanRouter& r) { r.showAuthView(isBinding); })) return;
  presentScreen(std::make_shared<AuthView>(std::make_shared<AuthViewModel>(isBinding)));
}

void ZorvanRouter::showAttentionView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showAttentionView(); })) return;
  presentScreen(std::make_shared<AttentionView>(std::make_shared<AttentionViewModel>()));
}

// Presents nothing itself: the address goes to the platform's URL opener, so neither the delegate
// nor a top-most controller is needed.
void ZorvanRouter::showWebView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showWebView(); })) return;
  // The configured address wins, and the documents address stands in when the key is missing.
  // Parsing below is only a check; the text is opened as it was read.
  const std::string address = jsonConfig_->getString("ZorvanLicenseAgreementUrl", serviceAddresses().documents);
  if (!platform::Url::parse(address)) {
    logError("license agreement url", Error::make(-1, "is not url"));
    return;
  }
  platform::urlOpener()->open(address);
}

void ZorvanRouter::showAuthTarvoView(bool isBinding, const std::string& clientId) {
  if (deferUnlessMain([isBinding, clientId](ZorvanRouter& r) { r.showAuthTarvoView(isBinding, clientId); })) return;
  // The background passed here applies only when the router presents the screen itself, not when
  // the delegate takes it.
  presentScreen(std::make_shared<AuthTarvoView>(std::make_shared<AuthTarvoViewModel>(isBinding, clientId), true),
                platform::ViewColor(uiColorFromHex("ff2f2e4e", 1.0)));
}

void ZorvanRouter::showEULAView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showEULAView(); })) return;
  // Tracked before presenting, so the event is sent even when there is no controller to present
  // over.
  analytics_->trackEvent("sdk_eula_show");
  auto model = std::make_shared<ZorvanEULAViewModel>(weak_from_this().lock());
  presentScreen(std::make_shared<ZorvanEULAView>("959398", "706863", std::move(model)));
}

void ZorvanRouter::showAttentionAuthView(const ZorvanInterCodeError& error, Action callback) {
  if (deferUnlessMain([error, callback](ZorvanRouter& r) { r.showAttentionAuthView(error, callback); })) return;
  presentScreen(
      std::make_shared<AttentionAuthView>(std::make_shared<AttentionAuthViewModel>(error, std::move(callback))));
}

void ZorvanRouter::showMainRateView(std::int64_t quantityStars) {
  if (deferUnlessMain([quantityStars](ZorvanRouter& r) { r.showMainRateView(quantityStars); })) return;
  presentScreen(std::make_shared<MainRateView>(std::make_shared<MainRateViewModel>(), quantityStars));
}

void ZorvanRouter::showFeedbackView(std::int64_t quantityStars) {
  if (deferUnlessMain([quantityStars](ZorvanRouter& r) { r.showFeedbackView(quantityStars); })) return;
  presentScreen(std::make_shared<FeedbackView>(quantityStars, std::make_shared<FeedbackViewModel>()));
}

void ZorvanRouter::showFinishView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showFinishView(); })) return;
  presentScreen(std::make_shared<FinishView>(std::make_shared<FinishViewModel>()));
}

void ZorvanRouter::showHintView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showHintView(); })) return;
  presentScreen(std::make_shared<HintView>(std::make_shared<HintViewModel>()));
}

void ZorvanRouter::showAlertView(const std::string& header, const std::string& text, Action alertAction) {
  if (deferUnlessMain([header, text, alertAction](ZorvanRouter& r) { r.showAlertView(header, text, alertAction); })) {
    return;
  }
  // The model is filled before the view is made from it, so the view starts with its texts and
  // action in place.
  auto model = std::make_shared<AlertViewModel>();
  model->textLabel = model->string(text);
  model->headerLabel = model->string(header);
  model->alertAction = std::move(alertAction);
  presentScreen(std::make_shared<AlertView>(std::move(model)));
}

void ZorvanRouter::showTrackingTransparencyView(Action action) {
  if (deferUnlessMain([action](ZorvanRouter& r) { r.showTrackingTransparencyView(action); })) return;
  auto model = std::make_shared<TrackingTransparencyModel>();
  model->action = std::move(action);
  presentScreen(std::make_shared<TrackingTransparencyView>(std::move(model)));
}

void ZorvanRouter::showLogCollectorView(const std::string& header, const std::string& text, Action alertAction) {
  if (deferUnlessMain(
          [header, text, alertAction](ZorvanRouter& r) { r.showLogCollectorView(header, text, alertAction); })) {
    return;
  }
  auto model = std::make_shared<LogCollectorViewModel>();
  model->textLabel = model->string(text);
  model->headerLabel = model->string(header);
  model->alertAction = std::move(alertAction);
  presentScreen(std::make_shared<LogCollectorView>(std::move(model)));
}

void ZorvanRouter::showErrorView(const std::string& header, const std::string& text) {
  if (deferUnlessMain([header, text](ZorvanRouter& r) { r.showErrorView(header, text); })) return;
  presentScreen(std::make_shared<ErrorView>(header, text));
}

// Exactly one outcome is left to the screen once it is up or handed to the delegate; the decline
// below runs only when presentScreen() returns false. For a call from another thread, that decline
// comes later, on the main thread.
void ZorvanRouter::showIDFAView(const std::string& header, const std::string& text, Action doneAction,
                                Action cancelAction) {
  if (deferUnlessMain([header, text, doneAction, cancelAction](ZorvanRouter& r) {
        r.showIDFAView(header, text, doneAction, cancelAction);
      })) {
    return;
  }
  auto model = std::make_shared<IDFAViewModel>();
  model->textLabel = model->string(text);
  model->headerLabel = model->string(header);
  model->doneAction = std::move(doneAction);
  // Copied, while doneAction is moved, because it is needed again below if the screen cannot be
  // presented.
  model->cancelAction = cancelAction;
  // A question nobody can see is answered as declined, so its caller is not left waiting.
  if (!presentScreen(std::make_shared<IDFAView>(std::move(model))) && cancelAction) cancelAction();
}

void ZorvanRouter::showDeletingAccountView() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.showDeletingAccountView(); })) return;
  presentScreen(std::make_shared<DeletingAccountView>(std::make_shared<DeletingAccountViewModel>()));
}

void ZorvanRouter::zorvanEULAAccept() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.zorvanEULAAccept(); })) return;
  // Consent is stored first, so the sign-in that follows no longer asks for the agreement.
  storageData_->saveBool(true, "submit_button");
  auto analytics = analytics_.get();
  // The manager may be absent; acceptance then continues without this check.
  if (auto idfa = analytics->idfaManager()) idfa->checkIDFA(true);
  // Set before the event is tracked, so analytics already knows of the consent when the event
  // reaches it.
  analytics->setEulaAccepted(true);
  analytics->trackEvent("sdk_eula_accepted");
  // Then the facade's sign-in start, which no longer waits for the agreement. The agreement is
  // only ever shown by the facade, so it exists; none is made here.
  if (auto facade = existingSharedFacade()) facade->authorize();
}

// Reading is not accepting: no consent is stored, and nothing here dismisses the agreement screen.
void ZorvanRouter::zorvanEULARead() {
  if (deferUnlessMain([](ZorvanRouter& r) { r.zorvanEULARead(); })) return;
  analytics_->trackEvent("sdk_eula_read");
  // Already on the main thread at this point, so this runs at once and is not queued a second
  // time.
  showWebView();
}

// Needs no thread check of its own, as zorvanEULARead() makes one; both callbacks track the same
// event.
void ZorvanRouter::zorvanRead() { zorvanEULARead(); }

}  // namespace zorvan
