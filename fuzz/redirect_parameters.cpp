// Any text as a redirect that the game's URL scheme received: its pairs read both ways, and the
// text handed to a sign-in waiting at that address for its state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/application/UrlOpener.h"
#include "platform/runtime/RunLoop.h"
#include "platform/signin/BrowserAuthorization.h"
#include "platform/signin/RedirectParameters.h"
#include "support/DiscardLogSink.h"

namespace {

// The sign-in page is "opened" nowhere.
class NoBrowser final : public zorvan::platform::UrlOpener {
 protected:
  bool launch(const std::string&) override { return true; }
};

bool hasControlByte(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void checkPairs(const std::map<std::string, std::string>& pairs) {
  if (pairs.size() > 64) __builtin_trap();
  for (const auto& [name, value] : pairs) {
    if (hasControlByte(name) || hasControlByte(value)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::platform;
  static const bool quiet = [] {
    setLogSink(std::make_shared<zorvan::fuzzing::DiscardLogSink>());
    setUrlOpener(std::make_shared<NoBrowser>());
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkPairs(redirectParameters(text));
  checkPairs(redirectParameters(text, RedirectPart::fragmentElseQuery));
  if (text.rfind(std::string(addressPart(text)), 0) != 0) __builtin_trap();

  // A sign-in waits at "game://auth" for the state "fuzz-state"; whatever arrives there either is
  // its answer, with that state, or leaves it waiting.
  static auto browser = std::make_shared<BrowserAuthorization>("fuzz", BrowserAuthorization::Options{
                                                                           RedirectPart::queryAndFragment,
                                                                           BrowserAuthorization::Options::ErrorState::mayBeMissing});
  static bool answered = true;
  if (answered) {
    answered = false;
    browser->start("game://auth", "https://provider.invalid/authorize", "fuzz-state",
                   [](const auto& parameters, const auto& error) {
                     if (error || !parameters) return;
                     auto state = parameters->find("state");
                     if (state != parameters->end() ? state->second != "fuzz-state" : !parameters->count("error")) {
                       __builtin_trap();
                     }
                     answered = true;
                   });
    // The page's opening, queued for the main queue, runs here rather than piling up.
    RunLoop::main().runOnce();
  }
  browser->handleRedirect("game://auth" + text);
  browser->handleRedirect(text);
  return 0;
}
