// The limits every JSON reader of the game keeps.
#include "platform/json.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tw {
namespace {

// The first limit the text passes, found in one scan before anything is built ("" when none). Only
// brackets outside strings count; a text that is no JSON at all is the parser's to refuse.
std::string FirstLimitPassed(std::string_view text) {
  if (text.size() > kJsonMaxBytes) return "larger than " + std::to_string(kJsonMaxBytes) + " bytes";
  size_t depth = 0;
  size_t textStart = 0;
  bool inText = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inText = false;
      if (inText && i - textStart > kJsonMaxTextBytes)
        return "a text longer than " + std::to_string(kJsonMaxTextBytes) + " bytes at byte " +
               std::to_string(textStart);
      continue;
    }
    if (c == '"') {
      inText = true;
      textStart = i;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonMaxDepth)
        return "nested deeper than " + std::to_string(kJsonMaxDepth) + " levels at byte " + std::to_string(i);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text, std::string* why) {
  if (std::string limit = FirstLimitPassed(text); !limit.empty()) {
    if (why) *why = std::move(limit);
    return std::nullopt;
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    if (why) *why = "not valid JSON at byte " + std::to_string(e.byte);
    return std::nullopt;
  } catch (const Json::exception&) {  // a number past the double range
    if (why) *why = "not valid JSON: a number out of range";
    return std::nullopt;
  }
}

std::optional<std::string> ReadFileText(const std::string& path, std::string* why, size_t maxBytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    const int error = errno;
    // Asked of the folder, which needs no descriptor: a file that is not there is "missing" also
    // when the descriptors have run out.
    struct stat st;
    const bool missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (why) *why = missing ? "missing" : std::string("cannot be read: ") + std::strerror(error);
    return std::nullopt;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) {
    if (why) *why = size < 0 ? "cannot be read" : "larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(size), '\0');
  in.seekg(0);
  // A file that grew since is read to the size it had; one that shrank fails here.
  if (!in.read(text.data(), size)) {
    if (why) *why = "cannot be read";
    return std::nullopt;
  }
  return text;
}

}  // namespace tw
