/*
 * Declares a view that doubles as its own widget: body passes on a copy of the items, and
 * makeObject builds the share sheet from them.
 */
#pragma once

#include <vector>

#include <zorvan/Value.h>

#include "platform/ui/View.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/ui/widgets/ActivityViewController.h"

namespace zorvan {

// The system share sheet for the items, as a view.
class SharedSheet final : public platform::ui::View,
                          public platform::ui::Representable<platform::ActivityViewController> {
 public:
  explicit SharedSheet(std::vector<Value> items) : items(std::move(items)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::vector<Value> items;

 protected:
  std::shared_ptr<platform::ActivityViewController> makeObject(const Context& context) const override;
  // Empty because the items are handed over once, in makeObject; an update passes nothing new to
  // the sheet.
  void updateObject(platform::ActivityViewController&, const Context&) const override {}
};

}  // namespace zorvan
