#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <zorvan/Error.h>

namespace zorvan {

// Downloads a skin's colours and images for the rating dialogs.
// Stand-in until the presentation shell is built: loads complete at once without downloading
// anything, and every call is recorded in the stand-in journal.
class ZorvanSkinManager {
 public:
  using SkinCompletion = std::function<void(const std::optional<Error>& error)>;

  virtual ~ZorvanSkinManager() = default;

  virtual void loadStyle(const std::string& skinName, std::function<void()> completion);
  virtual void loadSkin(const std::string& imageListName, const std::string& skinName, SkinCompletion completion);
  virtual void updateSkin(const std::string& skinName);

  bool skinNameIsEnable() const { return skinNameIsEnable_.load(); }
  void setSkinNameIsEnable(bool value) { skinNameIsEnable_.store(value); }

 private:
  std::atomic<bool> skinNameIsEnable_{false};
};

}  // namespace zorvan
