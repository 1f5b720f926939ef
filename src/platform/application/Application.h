#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "platform/application/Bundle.h"

namespace zorvan::platform {

// The game's process as the library sees it: the application directory with its Info.plist
// (XML or binary), the bundle identifier, and the directories where the application keeps its data.
// The property list is read on a thread of its own as soon as the application is made; a question
// that needs it before then waits for it.
class Application {
 public:
  // The application in applicationDirectory, keeping its data under <dataHome>/zorvan/<bundle id>.
  Application(std::string applicationDirectory, std::string dataHome);

  // The running application, found once: the setting ZORVAN_APP_DIR or else the executable's
  // directory, with data under $XDG_DATA_HOME (or ~/.local/share).
  static std::shared_ptr<Application> current();
  // Installs another application (tests, the demo); none finds the real one again on next use.
  static void setCurrent(std::shared_ptr<Application> application);

  static std::string defaultApplicationDirectory();
  static std::string defaultDataHome();

  const std::string& applicationDirectory() const { return applicationDirectory_; }
  // The property list as a dictionary; empty when Info.plist is missing or unreadable (logged).
  const Value& infoDictionary() const { return loaded().info; }
  std::optional<Value> infoValue(const std::string& key) const;
  // CFBundleIdentifier, when the property list has it as text.
  std::optional<std::string> bundleIdentifier() const;
  // <dataHome>/zorvan/<bundle id>, and its "Documents" folder; both created when asked for.
  std::string dataDirectory() const;
  // The same path without a look at the disk, for stores that make the folder on their own thread.
  const std::string& dataDirectoryPath() const { return loaded().dataDirectory; }
  std::string documentsDirectory() const;
  // Its path without a look at the disk.
  std::string documentsDirectoryPath() const { return dataDirectoryPath() + "/Documents"; }
  // The application directory as a bundle of resources.
  const Bundle& mainBundle() const { return mainBundle_; }

 private:
  struct Loaded {
    Value info;
    std::string dataDirectory;
  };
  class Loading;

  static Loaded load(const std::string& applicationDirectory, const std::string& dataHome);
  const Loaded& loaded() const;

  const std::string applicationDirectory_;
  const std::string dataHome_;
  Bundle mainBundle_;
  std::shared_ptr<Loading> loading_;  // shared with the reading thread
};

}  // namespace zorvan::platform
