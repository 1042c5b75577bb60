// Reading one of the small files the game keeps in its data folder (preferences,
// settings) so that nothing planted under its name can hang or swamp the start: it is
// opened without blocking (a FIFO with no writer, a terminal), only a regular file is
// read, and never more than a cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

enum class SmallFileRead { kMissing, kWhole, kUnreadable };

struct SmallFileLimits {
  std::uintmax_t maxBytes = 0;
  /// The file in the player's words, for the problem text ("a preferences file").
  std::string_view kind;
  /// Said after the problem of a file over the cap ("; move it away to ...").
  std::string_view tooLargeAdvice;
};

/// Reads `file` whole into `text`. kMissing: there is no such file. kUnreadable:
/// `problem` says why in words that follow the file's name ("is not a regular file").
/// `fault`, when set, is asked before each system call ("open", "read"); a non-zero
/// answer makes that call fail with that errno (tests).
SmallFileRead ReadSmallFile(const std::filesystem::path& file, const SmallFileLimits& limits, std::string& text,
                            std::string& problem, const std::function<int(std::string_view call)>& fault = {});
