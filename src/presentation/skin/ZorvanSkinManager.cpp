#include "presentation/skin/ZorvanSkinManager.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanSkinManager";
}

void ZorvanSkinManager::loadStyle(const std::string& skinName, std::function<void()> completion) {
  StandInJournal::record(kService, "loadStyle", skinName);
  if (completion) completion();
}

void ZorvanSkinManager::loadSkin(const std::string& imageListName, const std::string& skinName,
                                 SkinCompletion completion) {
  StandInJournal::record(kService, "loadSkin", imageListName + " " + skinName);
  if (completion) completion(std::nullopt);
}

void ZorvanSkinManager::updateSkin(const std::string& skinName) {
  StandInJournal::record(kService, "updateSkin", skinName);
}

}  // namespace zorvan
