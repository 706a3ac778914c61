// An optional value kept on the heap: reads and writes like std::optional, but an empty one costs
// one pointer. Nodes hold their rarer parts (texts, buttons, layouts...) this way, so that the
// thousands of nodes that have none of them stay small.
#pragma once
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tw {

template <typename T>
class Boxed {
 public:
  using value_type = T;

  Boxed() noexcept = default;
  Boxed(std::nullopt_t) noexcept {}                                // NOLINT: as std::optional
  Boxed(const T& value) : p_(std::make_unique<T>(value)) {}        // NOLINT: as std::optional
  Boxed(T&& value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: as std::optional
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  ~Boxed() = default;

  Boxed& operator=(const Boxed& o) {
    if (this == &o) return *this;
    if (!o.p_)
      p_.reset();
    else if (p_)
      *p_ = *o.p_;
    else
      p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  Boxed& operator=(std::nullopt_t) noexcept {
    p_.reset();
    return *this;
  }
  // A value replaces the one held in place (as std::optional does) or is boxed anew.
  template <typename U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U> &&
           std::is_assignable_v<T&, U>) Boxed&
  operator=(U&& value) {
    if (p_)
      *p_ = std::forward<U>(value);
    else
      p_ = std::make_unique<T>(std::forward<U>(value));
    return *this;
  }

  template <typename... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }
  void reset() noexcept { p_.reset(); }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T* operator->() noexcept { return p_.get(); }
  const T* operator->() const noexcept { return p_.get(); }
  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  template <typename U>
  T value_or(U&& fallback) const {
    return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace tw
