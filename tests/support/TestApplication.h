#pragma once

#include <memory>

#include <zorvan/Value.h>

#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "support/TempDirectory.h"

namespace zorvan::testing {

// An application of the test's own, installed as the running one: a temporary application
// directory holding the given Info.plist, and a temporary data home. The standard user defaults
// and secure store open inside it on first use. Everything is put back and removed afterwards;
// the real home directory is never touched.
class TestApplication {
 public:
  explicit TestApplication(const Value& info,
                           platform::PropertyListFormat format = platform::PropertyListFormat::xml);
  ~TestApplication();
  TestApplication(const TestApplication&) = delete;
  TestApplication& operator=(const TestApplication&) = delete;

  const std::shared_ptr<platform::Application>& application() const { return application_; }
  std::string applicationDirectory() const { return root_ / "app"; }
  std::string dataHome() const { return root_ / "data"; }
  // Installs the application again, as a new process would find it (stores are reopened).
  void relaunch();

 private:
  TempDirectory root_;
  std::shared_ptr<platform::Application> application_;
};

}  // namespace zorvan::testing
