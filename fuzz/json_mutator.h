// A mutator for the JSON targets (included once, by each of their sources; only in the libFuzzer
// build). Byte mutations rarely turn a number into a string inside an array or a colour into a
// reference to itself while keeping the text JSON, so half of the mutations edit the parsed document
// instead: a value replaced by a number at the edge of a range or by a value of another type, an item
// or member dropped or copied, a key renamed, a string set to another name of the document or to
// "@name". The other half are libFuzzer's own. An input may be two documents split by a NUL (the
// template target's template and style); one of them is edited.
#pragma once
#ifdef TW_FUZZ_BUILD
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace tw::fuzz {

class JsonMutator {
 public:
  explicit JsonMutator(unsigned seed) : rng_(seed) {}

  // False when the text is not JSON or nothing was changed.
  bool Mutate(std::string& text) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return false;
    nodes_.clear();
    names_.clear();
    Collect(doc);
    if (nodes_.empty()) return false;
    Json& v = *nodes_[Pick(nodes_.size())];
    switch (Pick(6)) {
      case 0:
        v = EdgeNumber();
        break;
      case 1:
        v = OtherType(v);
        break;
      case 2:
        Shrink(v);
        break;
      case 3:
        Grow(v);
        break;
      case 4:
        v = Name();
        break;
      default:
        Nudge(v);
        break;
    }
    text = doc.dump();
    return true;
  }

 private:
  size_t Pick(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }

  void Collect(Json& j) {
    nodes_.push_back(&j);
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        names_.push_back(it.key());
        Collect(it.value());
      }
    } else if (j.is_array()) {
      for (auto& e : j) Collect(e);
    } else if (j.is_string()) {
      names_.push_back(j.get<std::string>());
    }
  }

  Json EdgeNumber() {
    switch (Pick(12)) {
      case 0:
        return 2147483648u;
      case 1:
        return int64_t{-2147483649LL};
      case 2:
        return 4294967296u;
      case 3:
        return 1e300;
      case 4:
        return -1e300;
      case 5:
        return INT64_MAX;
      case 6:
        return INT64_MIN;
      case 7:
        return UINT64_MAX;
      case 8:
        return 0.5;
      case 9:
        return INT32_MIN;
      case 10:
        return -1;
      default:
        return 0;
    }
  }

  std::string Name() {
    std::string n = names_.empty() ? "x" : names_[Pick(names_.size())];
    return Pick(3) == 0 ? "@" + n : n;
  }

  Json OtherType(const Json& v) {
    switch (Pick(6)) {
      case 0:
        return v.is_string() ? Json(1) : Json(Name());
      case 1:
        return Json::array({v, v});
      case 2:
        return Json::array({1, Name(), 0});
      case 3:
        return Json::object({{Name(), v}});
      case 4:
        return nullptr;
      default:
        return v.is_boolean() ? Json(0) : Json(true);
    }
  }

  void Shrink(Json& v) {
    if (v.is_array() && !v.empty()) {
      v.erase(Pick(v.size()));
    } else if (v.is_object() && !v.empty()) {
      auto it = v.begin();
      std::advance(it, static_cast<std::ptrdiff_t>(Pick(v.size())));
      v.erase(it);
    } else {
      v = nullptr;
    }
  }

  void Grow(Json& v) {
    const Json copy = *nodes_[Pick(nodes_.size())];
    if (v.is_array()) {
      v.push_back(copy);
    } else if (v.is_object()) {
      if (!v.empty() && Pick(2) == 0) {  // a key renamed
        auto it = v.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(Pick(v.size())));
        Json moved = it.value();
        v.erase(it);
        v[Name()] = std::move(moved);
      } else {
        v[Name()] = copy;
      }
    } else {
      v = Json::array({v, copy});
    }
  }

  void Nudge(Json& v) {
    if (v.is_number_integer()) {
      const int64_t steps[] = {1, -1, 1000000, -1000000};
      int64_t n = 0;
      if (!__builtin_add_overflow(v.get<int64_t>(), steps[Pick(4)], &n)) v = n;
    } else if (v.is_number()) {
      v = v.get<double>() * (Pick(2) ? 1e9 : -1.0);
    } else if (v.is_string()) {
      v = "@" + v.get<std::string>();
    } else {
      v = EdgeNumber();
    }
  }

  std::minstd_rand rng_;
  std::vector<Json*> nodes_;
  std::vector<std::string> names_;
};

}  // namespace tw::fuzz

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  tw::fuzz::JsonMutator mutator(seed);
  if (seed % 2 == 0) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find('\0');
    const bool second = split != std::string_view::npos && (seed / 2) % 2 == 1;
    std::string head(all.substr(0, split));
    std::string tail = split == std::string_view::npos ? std::string() : std::string(all.substr(split + 1));
    if (mutator.Mutate(second ? tail : head)) {
      std::string out = split == std::string_view::npos ? head : head + '\0' + tail;
      if (out.size() <= maxSize) {
        std::memcpy(data, out.data(), out.size());
        return out.size();
      }
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
#endif  // TW_FUZZ_BUILD
