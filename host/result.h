#pragma once
// A value or a failure text. The failure texts of commands reach the page unchanged.
#include <optional>
#include <string>
#include <utility>

namespace talvo {

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  static Result failure(std::string text) {
    Result r;
    r.error_ = std::move(text);
    return r;
  }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace talvo
