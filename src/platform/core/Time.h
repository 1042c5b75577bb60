// The engine's clocks. Scaled time stops at time scale 0; unscaled time always runs.
// Inside FixedUpdate (and routines resumed at a physics step) DeltaTime() is the physics
// step length, as the physics code expects.
#pragma once

class Time {
 public:
  /// Seconds of scaled time this frame (real frame time, capped at 1/3 s, × time scale);
  /// inside a physics step: FixedDeltaTime().
  static float DeltaTime();
  /// Real seconds this frame (capped at 1/3 s), whatever the time scale.
  static float UnscaledDeltaTime();
  /// Length of a physics step: 0.02 s unless assets/project.json says otherwise.
  static float FixedDeltaTime();
  static float TimeScale();
  /// 0 stops scaled time, physics steps and scaled waits; negative values are refused.
  static void SetTimeScale(float scale);
  /// Scaled seconds since the game started.
  static double TimeSinceStart();
  /// Real seconds since the game started.
  static double UnscaledTime();
  /// Scaled seconds since the last scene load completed.
  static double TimeSinceLevelLoad();
  /// Frames since the game started, counting from 0 in the first frame.
  static long long FrameCount();
  /// True while the engine runs physics steps (FixedUpdate, contact callbacks).
  static bool InFixedStep();
};
