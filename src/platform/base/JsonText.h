// The checks every JSON file of the game passes before anything is built from it: the
// preferences, the settings, scenes and templates, the project and material tables. A
// file is one JSON value and nothing else: a NUL byte or any bytes after the value are
// damage (a parser would stop at the NUL and a later save would drop the rest). A leading
// UTF-8 byte order mark, which some editors write, is skipped and reported, so the caller
// can say so in the log. Nesting is measured without building a tree and without
// recursion, so a file of a million brackets costs neither stack nor a tree of a million
// nodes before its caller decides it is too deep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace json_text {

/// What a file's text is as a whole.
struct Shape {
  std::string damage;          ///< "" when the text is exactly one JSON value; else what is wrong and where
  bool byteOrderMark = false;  ///< a UTF-8 byte order mark came first (skipped)
  int depth = 0;               ///< the deepest nesting of objects and lists (a scalar: 0, {} or []: 1)
  bool isObject = false;       ///< the value is an object
};

/// Checks `text` as one JSON value (RFC 8259, white space around it allowed). Linear in
/// the text; the only memory it takes grows with the nesting, one bit a level.
Shape Examine(std::string_view text);

/// For readers that build their tree at once: "has a NUL byte at byte 12 (line 1,
/// column 13)", or "" when the text holds none. Examine checks this too.
std::string NulByte(std::string_view text);

/// `text` without its leading byte order mark, if it has one.
std::string_view Body(std::string_view text);

/// One member of an object: its key, decoded, and its value as the exact bytes of the text.
struct Member {
  std::string key;
  std::string_view value;  ///< a slice of the text given to Members
  int depth = 0;           ///< nesting of the value itself, as Shape::depth
};

/// The members of the object `text` holds, in the order of the text, duplicates included.
/// Only for text that Examine found to be an object without damage.
std::vector<Member> Members(std::string_view text);

/// "a NUL byte at byte 12 (line 1, column 13)": a place in the text for a message.
std::string Where(std::string_view text, std::size_t offset);

}  // namespace json_text
