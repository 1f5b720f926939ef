#pragma once

#include <memory>

namespace zorvan {

class ZorvanDelegate;

// The game's callback object, for the subsystems below the facade that report to the game
// directly. The composition root installs where it comes from; until then, and while the game
// has set none, there is none.
using GameDelegateSource = std::shared_ptr<ZorvanDelegate> (*)();

std::shared_ptr<ZorvanDelegate> gameDelegate();
void setGameDelegateSource(GameDelegateSource source);

}  // namespace zorvan
