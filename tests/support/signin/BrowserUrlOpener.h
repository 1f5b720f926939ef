#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/application/UrlOpener.h"

namespace zorvan::testing {

// The system browser of a test: it loads the page it is asked to open (over loopback, through the
// library's HTTP client), follows http(s) redirects, submits a page's form that posts itself on load
// (a provider's form_post answer), and when a page sends the player to another scheme, hands that
// URL to the game's opened-URL hook on the main queue, as the desktop would.
class BrowserUrlOpener : public platform::UrlOpener, public std::enable_shared_from_this<BrowserUrlOpener> {
 public:
  std::vector<std::string> opened() const;
  // The URLs handed to the game, in order.
  std::vector<std::string> handedToGame() const;
  // Pages that did not send the player anywhere ("<status> <url>").
  std::vector<std::string> pages() const;
  // Loads nothing while false: the player leaves the page open.
  void setFollows(bool follows);
  // The player opens the page (again) in the browser, which follows it as it would on launch.
  void visit(const std::string& url) { load(url, 0); }
  // Addresses under `origin` ("https://games.example") are loaded from `servedAt` instead: the
  // name and certificate of a site that the emulator plays on loopback.
  void addSite(const std::string& origin, const std::string& servedAt);

 protected:
  bool launch(const std::string& absoluteUrl) override;

 private:
  // GET, or POST of a form body when one is given.
  void load(const std::string& url, int hops, const std::optional<std::string>& form = std::nullopt);
  std::string resolve(const std::string& url) const;

  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::string> handed_;
  std::vector<std::string> pages_;
  bool follows_ = true;
  std::vector<std::pair<std::string, std::string>> sites_;
};

}  // namespace zorvan::testing
