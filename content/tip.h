#pragma once

#include "core/base.h"
#include "engine/component.h"

namespace content {

// The no-network dialog: its child button "Sure" checks the network again and, once it is
// back, restarts the lobby's content flow and hides the dialog.
class Tip : public engine::Copyable<Tip, core::View> {
 public:
  static inline const char* kButtonName = "Sure";

 protected:
  void OnCreate() override;

 private:
  void OnSure();
};

}  // namespace content
