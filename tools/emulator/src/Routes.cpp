/*
 * Finds the handler for a request: routes are tried in the order they were added, and the first
 * with the same method and a pattern that fits the whole path wins.
 */
#include "emulator/Service.h"

namespace zorvan::emulator {

void Routes::add(const std::string& method, const std::string& pathPattern, Handler handler) {
  routes_.push_back(Route{method, std::regex(pathPattern), std::move(handler)});
}

const Routes::Handler* Routes::match(const std::string& method, const std::string& path,
                                     std::vector<std::string>& captures) const {
  for (const auto& route : routes_) {
    std::smatch m;
    if (route.method != method || !std::regex_match(path, m, route.pattern)) continue;
    // Cleared only on a match. Group 0 is the whole path, so captures.at(0) is the pattern's first
    // group.
    captures.clear();
    for (std::size_t i = 1; i < m.size(); ++i) captures.push_back(m[i].str());
    return &route.handler;
  }
  return nullptr;
}

}  // namespace zorvan::emulator
