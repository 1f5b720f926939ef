/*
 * Keeps three independent optional texts that come from the setters, each none until set and
 * cleared again by passing nullopt.
 */
#pragma once

#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// A post to share; no request answers with it.
class ZorvanModelPost : public ZorvanModel {
 public:
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> value) { text_ = std::move(value); }
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> value) { url_ = std::move(value); }
  const std::optional<std::string>& img() const { return img_; }
  void setImg(std::optional<std::string> value) { img_ = std::move(value); }

  // Ignores the dictionary and keeps the fields as they were: a text set beforehand survives, and
  // an empty post also answers true.
  bool parse(const Value&) override { return true; }

 private:
  std::optional<std::string> text_;
  std::optional<std::string> url_;
  std::optional<std::string> img_;
};

}  // namespace zorvan
