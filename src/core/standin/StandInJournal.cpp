#include "core/standin/StandInJournal.h"

#include <deque>
#include <mutex>

namespace zorvan {
namespace {

// The newest calls kept; older ones are let go, so a long session cannot grow it without end.
constexpr std::size_t kKeptCalls = 10'000;

struct Journal {
  std::mutex mutex;
  std::deque<std::string> calls;
  std::function<void(const std::string&)> listener;
};

Journal& journal() {
  static auto* j = new Journal;  // never destroyed: stand-ins may record from late callbacks at exit
  return *j;
}

}  // namespace

void StandInJournal::record(const std::string& service, const std::string& operation, const std::string& detail) {
#ifndef ZORVAN_STANDIN_JOURNAL
  // Left out of release builds: nothing reads it there.
  (void)service;
  (void)operation;
  (void)detail;
  return;
#else
  std::string line = service + "." + operation;
  if (!detail.empty()) line += " " + detail;
  std::function<void(const std::string&)> listener;
  {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.calls.push_back(line);
    if (j.calls.size() > kKeptCalls) j.calls.pop_front();
    listener = j.listener;
  }
  if (listener) listener(line);
#endif
}

std::vector<std::string> StandInJournal::calls() {
  auto& j = journal();
  std::lock_guard lock(j.mutex);
  return {j.calls.begin(), j.calls.end()};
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
