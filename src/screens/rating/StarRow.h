#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace zorvan {

class ZorvanSkinManager;
class ViewModel;

// Stars 1..N are chosen for N from 1 to 5; any other count chooses none.
bool isStarChosen(std::int64_t quantityStars, int star);

// The five star pictures for a count: from the skin ("icStarExActive"/"icStarExNormal", each
// falling back to the bundle's picture while the skin's is missing) or from the bundle
// ("icStarActive@2x"/"icStarNormal@2x").
std::array<std::optional<platform::Image>, 5> starPictures(std::int64_t quantityStars, const ViewModel& model,
                                                          const ZorvanSkinManager* skin);

// The current picture of the skin's image view of that name; none while it downloads or when
// the skin has no such image.
std::optional<platform::Image> skinPicture(const ZorvanSkinManager& skin, const std::string& name);

// A localised template with the game's name in its first "%@"; every other "%" sequence stays.
std::string withGameName(const std::string& format, const std::string& gameName);

}  // namespace zorvan
