#pragma once

#include <string>

namespace zorvan {

// The seven play-time achievements, kept as flags in user defaults under their keys.
class ZorvanAcomplishmentsOutBox {
 public:
  static constexpr const char* KEY_GUEST_ACHIEVEMENT = "ZorvanAchievement_guest_id";
  static constexpr const char* KEY_NEWBIE_ACHIEVEMENT = "ZorvanAchievement_newbie_id";
  static constexpr const char* KEY_MIDDLE_ACHIEVEMENT = "ZorvanAchievement_middle_id";
  static constexpr const char* KEY_PRO_ACHIEVEMENT = "ZorvanAchievement_pro_id";
  static constexpr const char* KEY_ASWORK_ACHIEVEMENT = "ZorvanAchievement_as_work_id";
  static constexpr const char* KEY_NEWYEAR_ACHIEVEMENT = "ZorvanAchievement_new_year_id";
  static constexpr const char* KEY_NIGHT_ACHIEVEMENT = "ZorvanAchievement_night_id";

  bool guestAchievement = false;
  bool newbieAchievement = false;
  bool middleAchievement = false;
  bool proAchievement = false;
  bool asWorkAchievement = false;
  bool newYearAchievement = false;
  bool nightAchievement = false;

  // Writes the seven flags in the order above.
  void saveLocal() const;
  // Reads the flags whose key holds a value; the others keep theirs.
  void loadLocal();
};

}  // namespace zorvan
