/*
 * Registers font files from a bundle and checks the outcome in the process-wide registry, the file
 * read counter and the log. A good font is registered once, a repeat is only logged, and files
 * that are no fonts leave no trace. Registry and counter are shared by the whole process, so a
 * test that depends on them resets the one and measures the other as a difference.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/logging/ZorvanLogger.h"
#include "platform/graphics/FontFiles.h"
#include "platform/graphics/FontRegistry.h"
#include "presentation/fonts/FontLoader.h"
#include "support/TempDirectory.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

constexpr const char* kAlreadyRegistered =
    "Zorvan error: Failed to register font - register graphics font failed - this font may have already been "
    "registered in the main bundle.";

class FontRegistrationTest : public UiFixture {
 protected:
  ZorvanLogger logger_;
};

TEST_F(FontRegistrationTest, RegistersTheBundlesFontsOnceEach) {
  FakeBundle bundle;
  registerFont("Roboto-Bold", bundle, logger_);
  registerFont("Roboto-Regular", bundle, logger_);
  EXPECT_EQ(platform::FontRegistry::shared().registeredNames(),
            (std::vector<std::string>{"Roboto-Bold", "Roboto-Regular"}));
  EXPECT_TRUE(log_->lines().empty());

  registerFont("Roboto-Bold", bundle, logger_);
  EXPECT_EQ(log_->lines(), std::vector<std::string>{kAlreadyRegistered});
}

TEST_F(FontRegistrationTest, AFontFileIsReadOncePerProcessWhateverTheStartUps) {
  TempDirectory dir;
  const std::string original = FakeBundle().path("Roboto-Bold", std::string("ttf")).value_or("");
  ASSERT_FALSE(original.empty());
  std::filesystem::copy_file(original, dir / "Roboto-Bold.ttf");
  auto bundle = std::make_shared<FakeBundle>(dir.path());
  // The counter runs for the whole process and may already include reads by other tests, so only
  // the increase is checked.
  const std::size_t readsBefore = platform::FontFiles::shared().readCount();

  // Two start-ups of the facade in one process, each with its own loader.
  for (int startUp = 0; startUp < 2; ++startUp) {
    SCOPED_TRACE(startUp);
    // Forgets the registrations but not the files already read. The second round therefore
    // registers the font anew without a message, and the read count must still rise by just one
    // over both rounds.
    platform::FontRegistry::shared().reset();
    FontLoader loader;
    loader.preload(bundle, {"Roboto-Bold"});
    loader.registerFont("Roboto-Bold", *bundle, logger_);
    EXPECT_TRUE(platform::FontRegistry::shared().isRegistered("Roboto-Bold"));
    EXPECT_TRUE(platform::FontRegistry::shared().metrics("Roboto-Bold"));
  }
  registerFont("Roboto-Bold", *bundle, logger_);  // already registered: logged, still not read again
  EXPECT_EQ(platform::FontFiles::shared().readCount(), readsBefore + 1);
  EXPECT_EQ(log_->lines(), std::vector<std::string>{kAlreadyRegistered});
}

TEST_F(FontRegistrationTest, SkipsWhatIsNotAFontSilently) {
  TempDirectory dir;
  dir.write("Broken.ttf", "this is not a font at all");
  dir.write("Empty.ttf", "");
  // The length 12 is given because the data starts with a zero byte: built from the bare literal,
  // the string would end there and be empty, repeating the case above.
  dir.write("Header.ttf", std::string("\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12));  // a table nowhere
  FakeBundle bundle(dir.path());
  // "Missing" has no file at all, and must be passed over as quietly as the three unusable ones.
  for (const char* name : {"Broken", "Empty", "Header", "Missing"}) registerFont(name, bundle, logger_);
  EXPECT_TRUE(platform::FontRegistry::shared().registeredNames().empty());
  EXPECT_TRUE(log_->lines().empty());
}

}  // namespace
}  // namespace zorvan::testing
