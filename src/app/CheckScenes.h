// --check-scenes: reads every scene and template file of the assets folder the way the
// game would (without waking anything) and lists every broken file with its error, plus
// what only shows once a file has loaded (unknown material names, pick-ups without an
// effect parent), instead of stopping at the first.
#pragma once

#include <iosfwd>

/// Checks the running engine's assets folder; writes one line per problem and a summary
/// line to `out`. Returns the number of problems found.
int CheckScenes(std::ostream& out);
