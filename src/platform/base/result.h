// What an operation at the system's text edges gives back: a result code, a short English message
// naming what failed, the 1-based line of the input where there is one, and on success the value.
// The .reg reader and writer, the store's .reg import and export, the file functions and the
// command-line tool answer with it, so that a failure reads the same wherever it started and the
// tool prints each one through the one error line (object::ErrorLine).
#pragma once

#include <cassert>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/hresult.h"

namespace ctxmgr {

template <typename T = void>
class Result;

// The outcome without a value: S_OK, another success code (S_FALSE) with a note, or a failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(HRESULT code, std::string message, std::size_t line = 0)
      : code_(code), message_(std::move(message)), line_(line) {}

  bool ok() const { return SUCCEEDED(code_); }
  HRESULT code() const { return code_; }
  const std::string& message() const { return message_; }
  std::size_t line() const { return line_; }  // 0: the failure has no line

  bool operator==(const Result&) const = default;

 private:
  HRESULT code_ = S_OK;
  std::string message_;
  std::size_t line_ = 0;
};

// A value, or the failure that kept it from being made. The failure part converts to Result<>,
// so a caller hands a failure on with `return result.failure();` or as it is.
template <typename T>
class [[nodiscard]] Result : public Result<void> {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Result<void> failure)
      : Result<void>(std::move(failure)) {  // NOLINT(google-explicit-constructor)
    assert(!ok());
  }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The value, or `fallback` after a failure.
  T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

  // The code, message and line alone, to hand a failure on.
  const Result<void>& failure() const { return *this; }

 private:
  std::optional<T> value_;
};

}  // namespace ctxmgr
