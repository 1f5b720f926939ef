// zorvan-emulator: the publisher's services on loopback, for the demo and manual runs.
//   zorvan-emulator [--port N] [--settings FILE] [--config FILE]... [--params NAME=FILE]...
// Prints the settings JSON (also written to FILE) and one line per request received. A --config
// file stocks the services (store products, parameter sets, users, faults; docs/emulator.md).
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "emulator/ConfigurationFile.h"
#include "emulator/Emulator.h"

namespace {

int usage() {
  std::cerr << "usage: zorvan-emulator [--port N] [--settings FILE] [--config FILE]... [--params NAME=FILE]...\n";
  return 2;
}

// A JSON file of at most 16 MiB, or none (with the reason on standard error).
std::optional<zorvan::emulator::Json> readJsonFile(const std::string& path) {
  constexpr std::streamsize kLimit = 16 << 20;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(kLimit) + 1, '\0');
  in.read(text.data(), kLimit + 1);
  if (in.gcount() > kLimit) {
    std::cerr << "larger than 16 MiB: " << path << "\n";
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto json = zorvan::emulator::Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    std::cerr << "not JSON: " << path << "\n";
    return std::nullopt;
  }
  return json;
}

}  // namespace

int main(int argc, char** argv) {
  using zorvan::emulator::Emulator;
  int port = 0;
  std::string settingsFile;
  Emulator emulator;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--port") {
      char* end = nullptr;
      long p = std::strtol(value.c_str(), &end, 10);
      if (*end || p < 0 || p > 65535) return usage();
      port = static_cast<int>(p);
    } else if (arg == "--settings") {
      settingsFile = value;
    } else if (arg == "--params") {
      auto eq = value.find('=');
      if (eq == std::string::npos) return usage();
      auto json = readJsonFile(value.substr(eq + 1));
      if (!json) return 2;
      emulator.parameters().setParameterSet(value.substr(0, eq), *json);
    } else if (arg == "--config") {
      auto json = readJsonFile(value);
      if (!json) return 2;
      if (auto problem = zorvan::emulator::applyConfiguration(emulator, *json)) {
        std::cerr << value << ": " << *problem << "\n";
        return 2;
      }
    } else {
      return usage();
    }
  }

  // Signals are waited for on this thread, not handled asynchronously.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::mutex printing;
  emulator.setRequestObserver([&](const zorvan::emulator::Request& r) {
    std::lock_guard lock(printing);
    std::cout << r.method << " " << r.path << (r.query.empty() ? "" : "?" + r.query);
    if (!r.body.empty() && r.parts.empty()) std::cout << " " << r.body;
    for (const auto& part : r.parts) std::cout << " [" << part.name << ": " << part.data.size() << " bytes]";
    std::cout << std::endl;
  });
  if (emulator.start(port) < 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  if (!settingsFile.empty() && !emulator.writeSettingsFile(settingsFile)) {
    std::cerr << "cannot write " << settingsFile << "\n";
    return 1;
  }
  std::cout << "listening on " << emulator.baseUrl() << "\n" << emulator.settingsJson().dump(2) << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  emulator.stop();
  return 0;
}
