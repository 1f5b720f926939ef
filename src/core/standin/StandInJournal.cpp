#include "core/standin/StandInJournal.h"

#include <mutex>

namespace zorvan {
namespace {

struct Journal {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> listener;
};

Journal& journal() {
  static auto* j = new Journal;  // never destroyed: stand-ins may record from late callbacks at exit
  return *j;
}

}  // namespace

void StandInJournal::record(const std::string& service, const std::string& operation, const std::string& detail) {
  std::string line = service + "." + operation;
  if (!detail.empty()) line += " " + detail;
  std::function<void(const std::string&)> listener;
  {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.calls.push_back(line);
    listener = j.listener;
  }
  if (listener) listener(line);
}

std::vector<std::string> StandInJournal::calls() {
  auto& j = journal();
  std::lock_guard lock(j.mutex);
  return j.calls;
}

std::vector<std::string> StandInJournal::callsOf(const std::string& service) {
  const std::string prefix = service + ".";
  std::vector<std::string> out;
  for (auto& call : calls()) {
    if (call.rfind(prefix, 0) == 0) out.push_back(call.substr(prefix.size()));
  }
  return out;
}

void StandInJournal::clear() {
  auto& j = journal();
  std::lock_guard lock(j.mutex);
  j.calls.clear();
}

void StandInJournal::setListener(std::function<void(const std::string& call)> listener) {
  auto& j = journal();
  std::lock_guard lock(j.mutex);
  j.listener = std::move(listener);
}

}  // namespace zorvan
