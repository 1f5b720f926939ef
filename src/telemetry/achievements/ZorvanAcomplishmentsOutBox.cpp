/*
 * Saves and restores the achievement flags in user defaults; both directions walk the one
 * key-to-flag list in eachFlag(), so they can't drift apart.
 */
#include "telemetry/achievements/ZorvanAcomplishmentsOutBox.h"

#include <utility>

#include "platform/defaults/UserDefaults.h"

namespace zorvan {
namespace {

// OutBox is const when called from saveLocal() and writable from loadLocal(), and the flag handed
// to visit follows it. A flag not listed here is neither saved nor loaded.
template <class OutBox, class Visit>
void eachFlag(OutBox& box, Visit visit) {
  using B = ZorvanAcomplishmentsOutBox;
  visit(B::KEY_GUEST_ACHIEVEMENT, box.guestAchievement);
  visit(B::KEY_NEWBIE_ACHIEVEMENT, box.newbieAchievement);
  visit(B::KEY_MIDDLE_ACHIEVEMENT, box.middleAchievement);
  visit(B::KEY_PRO_ACHIEVEMENT, box.proAchievement);
  visit(B::KEY_ASWORK_ACHIEVEMENT, box.asWorkAchievement);
  visit(B::KEY_NEWYEAR_ACHIEVEMENT, box.newYearAchievement);
  visit(B::KEY_NIGHT_ACHIEVEMENT, box.nightAchievement);
}

}  // namespace

void ZorvanAcomplishmentsOutBox::saveLocal() const {
  auto defaults = platform::standardUserDefaults();
  // Writes are committed in order by the defaults' own writer; nobody waits for the disk here.
  eachFlag(*this, [&](const char* key, const bool& flag) { defaults->set(key, Value(flag)); });
}

void ZorvanAcomplishmentsOutBox::loadLocal() {
  auto defaults = platform::standardUserDefaults();
  eachFlag(*this, [&](const char* key, bool& flag) {
    auto value = defaults->object(key);
    // A stored number counts too: 0 clears the flag, 1 sets it. Values of other kinds leave it
    // alone.
    if (value && value->is_boolean()) flag = value->get<bool>();
    else if (value && value->is_number()) flag = value->get<double>() != 0;
  });
}

}  // namespace zorvan
