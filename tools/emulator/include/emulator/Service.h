#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Http.h"

namespace zorvan::emulator {

// The routes of the emulator: method, a pattern matched against the whole path, and a handler.
class Routes {
 public:
  using Handler = std::function<Response(const Request&)>;

  void add(const std::string& method, const std::string& pathPattern, Handler handler);
  // The handler of the first route that matches, with the pattern's groups filled in.
  const Handler* match(const std::string& method, const std::string& path, std::vector<std::string>& captures) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// One emulated service. A new service is a class of its own added in Emulator's constructor.
class Service {
 public:
  virtual ~Service() = default;
  virtual void mount(Routes& routes) = 0;
  // The service's entries of the library's settings file (for example "monitoring"), pointing at
  // the emulator whose base address ("http://127.0.0.1:port") is given.
  virtual Json settings(const std::string& baseUrl) const = 0;
  // The emulator starts or stops serving: streamed answers in progress must end on stop.
  virtual void serving(bool /*on*/) {}
};

}  // namespace zorvan::emulator
