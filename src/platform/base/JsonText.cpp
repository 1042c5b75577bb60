// The parser is nlohmann's event (SAX) parser, which keeps its place in a list rather
// than on the stack; the handler below only counts. Nothing here builds a tree.
#include "platform/base/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace json_text {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every event but parse_error answers true, so the parser runs to the end of valid text; only the
// nesting, the outermost value's kind and the error text are kept.
class Counter final : public nlohmann::json_sax<nlohmann::json> {
 public:
  int depth = 0;
  int deepest = 0;
  // True until the first value event; that value is the outermost, so isObject is settled by it
  // alone.
  bool first = true;
  bool isObject = false;
  std::string error;

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool string(string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // Kept for Examine, which tests this text and not the parser's return value; the false below
    // ends the parse.
    error = e.what();
    return false;
  }

 private:
  bool Scalar() {
    first = false;
    return true;
  }
  bool Open(bool object) {
    if (first) isObject = object;
    first = false;
    // Counts the new container before comparing: [[1]] gives 2, while a lone scalar leaves 0.
    deepest = std::max(deepest, ++depth);
    return true;
  }
  bool Close() {
    --depth;
    return true;
  }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

/// The index just past the string that starts at `i` (its opening quote).
std::size_t SkipString(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    // Steps over the escaped character, so an escaped quote does not end the string. With no
    // closing quote the result is the text's length.
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i + 1;
  }
  return text.size();
}

/// The index just past the value that starts at `i`; `depth` gets its nesting.
std::size_t SkipValue(std::string_view text, std::size_t i, int& depth) {
  depth = 0;
  if (i >= text.size()) return i;
  if (text[i] == '"') return SkipString(text, i);
  if (text[i] != '{' && text[i] != '[') {
    while (i < text.size() && !IsSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
    return i;
  }
  int open = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Strings are skipped whole, since a bracket inside one must not change the count.
    if (c == '"') {
      i = SkipString(text, i);
      continue;
    }
    if (c == '{' || c == '[') depth = std::max(depth, ++open);
    // For {"a":[1]} open goes 1, 2, 1, 0 and depth ends at 2. Both bracket kinds share the one
    // counter, which is enough for well-formed text.
    if ((c == '}' || c == ']') && --open == 0) return i + 1;
    ++i;
  }
  return i;
}

}  // namespace

std::string_view Body(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string Where(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "byte " + std::to_string(offset) + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

std::string NulByte(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? "" : "has a NUL byte at " + Where(text, nul);
}

Shape Examine(std::string_view text) {
  Shape shape;
  const std::string_view body = Body(text);
  shape.byteOrderMark = body.size() != text.size();
  // Searches the whole text, so the reported offset counts a leading mark too. A hit returns
  // before the parser runs.
  shape.damage = NulByte(text);
  if (!shape.damage.empty()) return shape;
  Counter counter;
  // The parser itself reads past one byte order mark, as Body does, and no more.
  nlohmann::json::sax_parse(text.begin(), text.end(), &counter);
  if (!counter.error.empty()) {
    shape.damage = "is not valid JSON (" + counter.error + ")";
    return shape;
  }
  shape.depth = counter.deepest;
  shape.isObject = counter.isObject;
  return shape;
}

// Lists the outermost object's members in text order, duplicates included; any other value gives
// an empty list. Expects well-formed JSON, as the colon is stepped over unchecked.
std::vector<Member> Members(std::string_view text) {
  std::vector<Member> members;
  const std::string_view body = Body(text);
  std::size_t i = SkipSpace(body, 0);
  if (i >= body.size() || body[i] != '{') return members;
  i = SkipSpace(body, i + 1);
  while (i < body.size() && body[i] == '"') {
    const std::size_t keyEnd = SkipString(body, i);
    Member member;
    member.key = nlohmann::json::parse(body.substr(i, keyEnd - i)).get<std::string>();
    i = SkipSpace(body, keyEnd);
    i = SkipSpace(body, i + 1);  // the colon
    const std::size_t start = i;
    i = SkipValue(body, i, member.depth);
    // The slice is raw text, with a string's quotes and escapes still in it.
    member.value = body.substr(start, i - start);
    members.push_back(std::move(member));
    i = SkipSpace(body, i);
    if (i < body.size() && body[i] == ',') i = SkipSpace(body, i + 1);
  }
  return members;
}

}  // namespace json_text
