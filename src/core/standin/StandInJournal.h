#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zorvan {

// The calls received by the stand-ins of services that later work replaces, in the order they
// arrived, across every stand-in of the process (the newest 10,000). Tests read it to check the order
// of a road; a release build without tests keeps nothing.
class StandInJournal {
 public:
  // "<service>.<operation>", followed by " <detail>" when one is given.
  static void record(const std::string& service, const std::string& operation, const std::string& detail = {});
  static std::vector<std::string> calls();
  // The calls of one service, without the service's name ("trackEvent sdk_online").
  static std::vector<std::string> callsOf(const std::string& service);
  static void clear();
  // Also hands every new call to the listener (tests merge it into a timeline); none removes it.
  static void setListener(std::function<void(const std::string& call)> listener);
};

}  // namespace zorvan
