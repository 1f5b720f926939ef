/*
 * Fills in each "{id}" of a setting, leaving one without it unchanged.
 */
#include "auth/social/SocialRedirect.h"

namespace zorvan {

std::string redirectAddress(const std::string& setting, const std::string& id) {
  std::string out = setting;
  // Resumes after the inserted id, so the loop ends even if the id contains "{id}".
  for (auto at = out.find("{id}"); at != std::string::npos; at = out.find("{id}", at + id.size())) {
    out.replace(at, 4, id);
  }
  return out;
}

}  // namespace zorvan
