/*
 * These tests check when a subview is kept, rendered by itself, replaced or removed. Page builds
 * its Card through subview<Card>(), so the card's identity, given by its place and id, decides
 * whether the existing one is used again with its model and flag. The cards write to a shared
 * Journal that outlives them, which lets a test count creations, renders, appearances and
 * disappearances across several cards. Changes take effect when the main loop is drained.
 */
#include <gtest/gtest.h>

#include "platform/observation/PassthroughSubject.h"
#include "platform/observation/Published.h"
#include "platform/observation/State.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;

// What every card made in a test did, kept apart from the cards themselves.
struct Journal {
  int made = 0;
  int bodies = 0;
  int appeared = 0;
  int disappeared = 0;
};

class CardModel : public platform::ObservableObject {
 public:
  platform::Published<int> stars{this, 0};
  platform::PassthroughSubject<bool> reveal;
};

// A card that makes its own model and keeps a flag, as the profile's card does.
class Card final : public View {
 public:
  explicit Card(std::shared_ptr<Journal> journal, std::string name = "card")
      : journal(std::move(journal)), name(std::move(name)) {
    // The member is named through this because the parameter of the same name hides it and has
    // already been moved from.
    ++this->journal->made;
  }
  Node body(const Environment&) const override {
    ++journal->bodies;
    auto j = journal;
    // A copy of the State still sets the card's own flag, so the handler needs no pointer to the
    // card.
    auto flag = shown;
    // The stars are read in the card's body and not in the page's, which is why a change to them
    // renders the card without the page.
    return vstack({text(name + " stars " + std::to_string(model->stars())), when(shown(), [] { return text("extra"); })})
        .onAppear([j] { ++j->appeared; })
        .onDisappear([j] { ++j->disappeared; })
        .onReceive<bool>(model->reveal, [flag](const bool& value) { flag.set(value); });
  }

  std::shared_ptr<Journal> journal;
  std::string name;
  // Made together with the card, so a replaced card starts again at 0 stars with its flag off.
  std::shared_ptr<CardModel> model = std::make_shared<CardModel>();
  platform::State<bool> shown{false};
};

class PageModel : public platform::ObservableObject {
 public:
  platform::Published<int> count{this, 0};
  platform::Published<bool> banner{this, false};
  platform::Published<bool> cardShown{this, true};
  platform::Published<std::string> cardId{this, "first"};
};

// A parent that shows a counter, an optional banner before the card, and the card itself.
class Page final : public View {
 public:
  Page(std::shared_ptr<PageModel> model, std::shared_ptr<Journal> journal)
      : model(std::move(model)), journal(std::move(journal)) {}
  Node body(const Environment&) const override {
    ++bodies;
    std::vector<Node> rows;
    rows.push_back(text("count " + std::to_string(model->count())));
    addIf(rows, model->banner(), [] { return text("banner"); });
    const auto j = journal;
    // This passes constructor arguments, not a finished card, so a Card is constructed only when
    // the id has no match in the tree. Building one here would raise Journal::made with each page
    // render.
    addIf(rows, model->cardShown(), [&] { return subview<Card>(j).id(model->cardId()); });
    return vstack(std::move(rows));
  }

  std::shared_ptr<PageModel> model;
  std::shared_ptr<Journal> journal;
  mutable int bodies = 0;
};

class SubviewTest : public UiFixture {
 protected:
  std::shared_ptr<Card> card(platform::HostingController& host) {
    // Gives null when no subview is in the tree, which the removal test uses to see that the card
    // has gone.
    auto ref = ui::findKind<SubviewContent>(host);
    return ref ? std::dynamic_pointer_cast<Card>(ref.node().as<SubviewContent>().view) : nullptr;
  }
  std::shared_ptr<PageModel> model_ = std::make_shared<PageModel>();
  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
};

TEST_F(SubviewTest, KeepsItsModelAndFlagsAcrossParentRendersAndAppearsOnce) {
  auto host = present(std::make_shared<Page>(model_, journal_));
  auto first = card(*host);
  ASSERT_TRUE(first);
  // The flag and the stars are moved off their defaults first, so a card that was silently made
  // again would show up by losing them.
  first->model->reveal.send(true);
  drainMain();
  first->model->stars = 4;
  drainMain();
  ASSERT_TRUE(ui::find(*host, "extra"));

  // Taken after the card's own changes have rendered, so any further body would come from the
  // parent's renders.
  const int cardBodies = journal_->bodies;
  for (int i = 1; i <= 10; ++i) {
    // Each value is drained on its own; set together, the ten changes could share one render of
    // the page.
    model_->count = i;
    drainMain();
  }
  EXPECT_TRUE(ui::find(*host, "count 10"));
  EXPECT_EQ(card(*host), first);
  EXPECT_EQ(journal_->made, 1);
  EXPECT_EQ(journal_->appeared, 1);
  EXPECT_EQ(journal_->disappeared, 0);
  EXPECT_EQ(journal_->bodies, cardBodies) << "the parent's renders leave the card's tree as it was";
  EXPECT_TRUE(ui::find(*host, "card stars 4"));
  EXPECT_TRUE(ui::find(*host, "extra")) << "the card's own flag survives";
  EXPECT_EQ(first->model->reveal.subscriberCount(), 1u);
}

TEST_F(SubviewTest, AChangeReadOnlyByTheCardRendersTheCardAlone) {
  auto page = std::make_shared<Page>(model_, journal_);
  auto host = present(page);
  const int pageBodies = page->bodies;
  const int cardBodies = journal_->bodies;

  card(*host)->model->stars = 2;
  drainMain();
  EXPECT_TRUE(ui::find(*host, "card stars 2"));
  EXPECT_TRUE(ui::find(*host, "count 0"));
  EXPECT_EQ(page->bodies, pageBodies);
  EXPECT_EQ(journal_->bodies, cardBodies + 1);
}

TEST_F(SubviewTest, IsMadeAgainOnlyWhenItsIdentityChanges) {
  struct Case {
    const char* name;
    std::function<void(PageModel&)> change;
    bool madeAgain;
  };
  const Case cases[] = {
      {"a conditional sibling appears before it", [](PageModel& m) { m.banner = true; }, false},
      {"its id changes", [](PageModel& m) { m.cardId = "second"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *journal_ = Journal{};
    // A fresh page model and an emptied journal let each case count from zero.
    model_ = std::make_shared<PageModel>();
    auto host = present(std::make_shared<Page>(model_, journal_));
    auto first = card(*host);
    c.change(*model_);
    drainMain();
    // The kept card gives one creation, one appearance and no disappearance. A new id gives a
    // second card, so 2, 2 and 1: the old card leaves as the new one arrives.
    EXPECT_EQ(card(*host) != first, c.madeAgain);
    EXPECT_EQ(journal_->made, c.madeAgain ? 2 : 1);
    EXPECT_EQ(journal_->appeared, c.madeAgain ? 2 : 1);
    EXPECT_EQ(journal_->disappeared, c.madeAgain ? 1 : 0);
    // Comes after the checks, because dismissing the screen counts as one more disappearance.
    host->dismiss(false);
    drainMain();
  }
}

TEST_F(SubviewTest, RunsDisappearHandlersWhenItLeavesTheTreeOrTheScreenGoes) {
  auto host = present(std::make_shared<Page>(model_, journal_));
  // Holding the card keeps its model alive, so its subscribers can still be counted after it has
  // left the tree. It also means that a new card can't take the same address and pass for the old
  // one below.
  auto first = card(*host);
  model_->cardShown = false;
  drainMain();
  EXPECT_FALSE(card(*host));
  EXPECT_EQ(journal_->disappeared, 1);
  EXPECT_EQ(first->model->reveal.subscriberCount(), 0u) << "a card that left stops listening";

  model_->cardShown = true;
  drainMain();
  EXPECT_NE(card(*host), first) << "a card that comes back is a new one";
  EXPECT_EQ(journal_->appeared, 2);

  host->dismiss(false);
  drainMain();
  // One for the card that was hidden and one for its successor, which went with the screen.
  EXPECT_EQ(journal_->disappeared, 2);
}

// A reader whose content holds a card, counting how often its content is built.
class Measured final : public View {
 public:
  explicit Measured(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
  Node body(const Environment&) const override {
    auto j = journal;
    // Shared with the closure, because the reader may call it again after body() has returned.
    // Each call adds a size, so the length is the number of builds.
    auto sizes = built;
    return geometryReader([j, sizes](const GeometryProxy& proxy) {
      sizes->push_back(proxy.size);
      // The orientation is both name and id, so turning the window gives the card a new identity
      // and with it a new model.
      return subview<Card>(j, proxy.size.height > proxy.size.width ? "portrait" : "landscape")
          .id(proxy.size.height > proxy.size.width ? "portrait" : "landscape");
    });
  }
  std::shared_ptr<Journal> journal;
  std::shared_ptr<std::vector<platform::Size>> built = std::make_shared<std::vector<platform::Size>>();
};

TEST_F(SubviewTest, AGeometryReaderBuildsItsContentAgainOnlyForANewSize) {
  window_->setBounds({390, 844});
  auto view = std::make_shared<Measured>(journal_);
  auto host = present(view);
  ASSERT_EQ(view->built->size(), 1u);
  // The whole window, as this test sets no safe area insets.
  EXPECT_EQ(view->built->back(), (platform::Size{390, 844}));

  auto portrait = card(*host);
  portrait->model->stars = 3;
  drainMain();
  EXPECT_TRUE(ui::find(*host, "portrait stars 3"));
  EXPECT_EQ(view->built->size(), 1u) << "a change inside the content does not build it again";

  window_->setBounds({844, 390});
  drainMain();
  ASSERT_EQ(view->built->size(), 2u);
  EXPECT_EQ(view->built->back(), (platform::Size{844, 390}));
  // The landscape card starts at 0 stars; the 3 went with the portrait card, which the next check
  // counts as gone.
  EXPECT_TRUE(ui::find(*host, "landscape stars 0"));
  EXPECT_EQ(journal_->disappeared, 1);
}

}  // namespace
}  // namespace zorvan::testing
