/*
 * Carries a friend's texts as its setters left them, with no link between the fields; a copy has
 * equal texts but another id, since the id is the object's address.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// An invited friend; no request answers with it.
class ZorvanModelInvite : public ZorvanModel {
 public:
  // Refers to the field itself, so a later setName changes or invalidates what the caller holds.
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> value) { name_ = std::move(value); }
  const std::optional<std::string>& pictureUrl() const { return pictureUrl_; }
  void setPictureUrl(std::optional<std::string> value) { pictureUrl_ = std::move(value); }
  const std::optional<std::string>& uid() const { return uid_; }
  void setUid(std::optional<std::string> value) { uid_ = std::move(value); }

  // Identity in lists: the object itself.
  std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(this); }

  // Reads nothing, so true does not mean a name or uid is present.
  bool parse(const Value&) override { return true; }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> pictureUrl_;
  std::optional<std::string> uid_;
};

}  // namespace zorvan
