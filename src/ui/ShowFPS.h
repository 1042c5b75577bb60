// The debug overlay: the smoothed frame time and rate in the top-left corner, followed by
// named lines that any code posts for a while (AddOrReplaceValue works with or without an
// overlay in the scenes, and posts to the current engine's lines, none without one; only
// a drawing overlay removes expired lines).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

class ShowFPS : public Component {
 public:
  struct CustomValue {
    std::string value;   ///< text shown after the name
    float duration = 0;  ///< seconds the line stays
    float timestamp = 0; ///< Time::TimeSinceLevelLoad() when posted, seconds
    void Fields(FieldVisitor& v) {
      v("value", value);
      v("duration", duration);
      v("timestamp", timestamp);
    }
  };

  /// Smoothed frame time in seconds (real time, weight 0.1 on the newest frame).
  float deltaTime = 0;
  /// The current engine's posted lines by name, shared by every overlay, kept across
  /// scene loads.
  static std::map<std::string, CustomValue>& customValues();

  /// Posts (or replaces, with a new time stamp) the line `name: value` for `duration`
  /// seconds of time since the last scene load. `value` is turned into text at once.
  static void AddOrReplaceValue(const std::string& name, std::string_view value, float duration = 0);
  static void AddOrReplaceValue(const std::string& name, const char* value, float duration = 0) {
    AddOrReplaceValue(name, std::string_view(value), duration);
  }
  template <class T>
    requires(!std::is_convertible_v<const T&, std::string_view>)
  static void AddOrReplaceValue(const std::string& name, const T& value, float duration = 0) {
    std::ostringstream text;
    text << value;
    AddOrReplaceValue(name, std::string_view(text.str()), duration);
  }

  /// The overlay's text for this moment: "{ms} ms ({fps} fps)\n" then "name: value" lines.
  std::string OverlayText() const;
  /// The font size and label height for a screen height, pixels: 2 % rounded down.
  static int FontSizeFor(int screenHeight) { return (screenHeight * 2) / 100; }

  void Update() override;
  void OnGUI() override;
  void Fields(FieldVisitor& v) override;

 private:
  void BuildText(std::string& out) const;
  // Reused every pass so that a steady overlay allocates nothing frame after frame.
  std::string _text;
  std::vector<std::string> _expired;
};
