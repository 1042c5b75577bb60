// The contract of a menu panel that the UI controller opens and closes: the win, fail and
// pause panels implement it beside being components.
#pragma once

class IMenu {
 public:
  virtual ~IMenu() = default;
  /// True while the panel is open.
  virtual bool IsOpened() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
};
