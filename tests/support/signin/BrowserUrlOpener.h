#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/application/UrlOpener.h"

namespace zorvan::testing {

// The system browser of a test: it loads the page it is asked to open (over loopback, through the
// library's HTTP client), follows http(s) redirects, and when a page sends the player to another
// scheme, hands that URL to the game's opened-URL hook on the main queue, as the desktop would.
class BrowserUrlOpener : public platform::UrlOpener, public std::enable_shared_from_this<BrowserUrlOpener> {
 public:
  std::vector<std::string> opened() const;
  // The URLs handed to the game, in order.
  std::vector<std::string> handedToGame() const;
  // Pages that did not send the player anywhere ("<status> <url>").
  std::vector<std::string> pages() const;
  // Loads nothing while false: the player leaves the page open.
  void setFollows(bool follows);

 protected:
  bool launch(const std::string& absoluteUrl) override;

 private:
  void load(const std::string& url, int hops);

  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::string> handed_;
  std::vector<std::string> pages_;
  bool follows_ = true;
};

}  // namespace zorvan::testing
