// A game process for the tests that need a process of their own: it launches the library the way a
// game does, then does what its arguments say. The test sets the environment (ZORVAN_APP_DIR,
// XDG_DATA_HOME, ZORVAN_SETTINGS) and reads the files it leaves behind.
//
//   zorvan_test_child capture <step>...   steps: out:<text> err:<text> cout:<text> raw:<text> thread:<text>
//   zorvan_test_child store <count> exit|terminate   writes count user defaults and one secure entry, then
//                                                    returns from main, or runs the termination hook and ends at once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <zorvan/ZorvanSDK.h>

#include "platform/application/Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secure/SecureStore.h"
#include "platform/http/HttpClient.h"

namespace {


void write(const std::string& step) {
  const auto colon = step.find(':');
  const std::string kind = step.substr(0, colon);
  const std::string text = colon == std::string::npos ? std::string() : step.substr(colon + 1);
  if (kind == "out") {
    std::printf("%s\n", text.c_str());
  } else if (kind == "err") {
    std::fprintf(stderr, "%s\n", text.c_str());
  } else if (kind == "cout") {
    std::cout << text << std::endl;
  } else if (kind == "raw") {
    const std::string line = text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  } else if (kind == "thread") {
    std::thread([text] { std::printf("%s\n", text.c_str()); }).join();
  } else if (kind == "partial") {
    // Written in two pieces: the line must still arrive whole.
    std::printf("%s", text.substr(0, text.size() / 2).c_str());
    std::printf("%s\n", text.substr(text.size() / 2).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zorvan_test_child capture <step>...\n");
    return 2;
  }
  const std::string mode = argv[1];
  auto application = zorvan::platform::Application::current();
  zorvan::ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);

  if (mode == "capture") {
    for (int i = 2; i < argc; ++i) write(argv[i]);
  } else if (mode == "store" && argc == 4) {
    const int count = std::stoi(argv[2]);
    auto defaults = zorvan::platform::standardUserDefaults();
    for (int i = 0; i < count; ++i) defaults->set("key" + std::to_string(i), i);
    zorvan::platform::standardSecureStore()->write("session_token", "token-" + std::to_string(count));
    if (std::string(argv[3]) == "terminate") {
      zorvan::ZorvanSDK::sceneWillTerminate();
      std::_Exit(0);  // no exit handlers: only the hook may have written
    }
    return 0;
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  zorvan::platform::shutdownHttpClient();
  return 0;
}
