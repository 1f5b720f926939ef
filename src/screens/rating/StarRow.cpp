/*
 * Picks star and skin pictures and fills the game's name into a text, without keeping any state.
 */
#include "screens/rating/StarRow.h"

#include "presentation/skin/ZorvanSkinManager.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

bool isStarChosen(std::int64_t quantityStars, int star) {
  return quantityStars >= 1 && quantityStars <= 5 && star <= quantityStars;
}

std::optional<platform::Image> skinPicture(const ZorvanSkinManager& skin, const std::string& name) {
  auto found = skin.images().find(name);
  // The skin may lack the name or hold a null view for it; both count as no picture.
  if (found == skin.images().end() || !found->second) return std::nullopt;
  return found->second->image();
}

std::array<std::optional<platform::Image>, 5> starPictures(std::int64_t quantityStars, const ViewModel& model,
                                                          const ZorvanSkinManager* skin) {
  std::array<std::optional<platform::Image>, 5> stars;
  for (int star = 1; star <= 5; ++star) {
    const bool chosen = isStarChosen(quantityStars, star);
    std::optional<platform::Image> picture;
    if (skin) picture = skinPicture(*skin, chosen ? "icStarExActive" : "icStarExNormal");
    // The fallback is decided star by star: with a count of 2 and a skin holding only the active
    // picture, stars 1 and 2 come from the skin and 3 to 5 from the bundle.
    if (!picture) picture = model.image(chosen ? "icStarActive@2x" : "icStarNormal@2x");
    stars[static_cast<std::size_t>(star - 1)] = std::move(picture);
  }
  return stars;
}

std::string withGameName(const std::string& format, const std::string& gameName) {
  auto at = format.find("%@");
  if (at == std::string::npos) return format;
  // For "Like %@?" and "Chess", at is 5 and the two placeholder characters are skipped, giving
  // "Like Chess?".
  return format.substr(0, at) + gameName + format.substr(at + 2);
}

}  // namespace zorvan
