// The parts of the demo game's story. Each part lives in a file of its own and is called from
// main.cpp in story order, once the library has started.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <zorvan/Value.h>

#include "DemoGame.h"
#include "Player.h"

namespace zorvan::emulator {
class Emulator;
}

namespace demo {

struct DemoContext {
  DemoContext(zorvan::emulator::Emulator& services, std::shared_ptr<DemoGame> game, Player& player,
              std::filesystem::path root)
      : services(services), game(std::move(game)), player(player), root(std::move(root)) {}

  zorvan::emulator::Emulator& services;
  std::shared_ptr<DemoGame> game;
  Player& player;  // reads and taps the library's screens
  std::filesystem::path root;  // the demo's temporary application and data directories

  // Prints the next numbered heading of the story.
  void step(const std::string& title);

 private:
  int steps_ = 0;
};

// The parts of the story, in story order.
void trackingPromptAtStart(DemoContext& story);  // TrackingPromptScene.cpp
void licenceAgreementScene(DemoContext& story);  // ProfileScreensScene.cpp
void signInWithTheOwnAccount(DemoContext& story);  // SignInScenes.cpp
void profileScene(DemoContext& story);           // ProfileScreensScene.cpp
void signInWithAProvider(DemoContext& story);    // SignInProviderScene.cpp
void reviewAndTroubles(DemoContext& story);  // ReviewScene.cpp
void purchaseScene(DemoContext& story);      // PurchaseScene.cpp
void webPayScene(DemoContext& story);        // WebPayScene.cpp
// Before the launch: the game's Firebase file, its remote-notification hook, the publisher's
// remote configuration. After the start-up: a push message and the A/B values.
void prepareEngagement(DemoContext& story);  // EngagementScene.cpp
void engagementScene(DemoContext& story);    // EngagementScene.cpp

// Writes what the analytics services need into the game's application before its launch:
// GoogleService-Info.plist, the Adjust and TikTok keys in the Info.plist; tells the services'
// Adjust which attribution the installation has.
void prepareAnalyticsApp(zorvan::emulator::Emulator& services, const std::filesystem::path& appDirectory,
                         zorvan::Value& info);
// The game's events wait in the buffer until the licence is accepted, then reach every service.
void analyticsBeforeTheLicence(DemoContext& story);  // AnalyticsScene.cpp
void analyticsAfterTheLicence(DemoContext& story);   // AnalyticsScene.cpp

}  // namespace demo
