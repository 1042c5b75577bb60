// Fuzz target for input records (--replay files): any text is read or refused with a
// DataError; whatever reads must write out and read back to the same record, and replay
// without trouble.
#include "FuzzFolder.h"

#include "bot/InputRecord.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputRecord first;
  try {
    first = InputRecord::Parse(fuzz::AsText(data, size), "fuzz");
  } catch (const DataError&) {
    return 0;
  }
  const InputRecord second = InputRecord::Parse(first.Write(), "rewritten");
  if (second.seed != first.seed || second.screenWidth != first.screenWidth ||
      second.screenHeight != first.screenHeight || second.events != first.events)
    std::abort();
  // Replaying asks only for the frames that hold events: frame numbers may be huge.
  InputReplayer replayer(first);
  for (const InputEvent& e : first.events) replayer.Next(e.frame);
  return 0;
}
