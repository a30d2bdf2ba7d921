// Recording residual functions for least-squares tests.
//
// A CountingResidual wraps a test residual function (span -> vector, or
// span -> FitExpected<vector>, optionally also taking the zero-based call
// index to script a failure at one evaluation) and logs every parameter
// vector it is evaluated at. Copies share the log.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "error/fit_error.hpp"

namespace quorvel::testing {

class CountingResidual {
 public:
  using Result = FitExpected<std::vector<double>>;
  using Indexed = std::function<Result(std::span<const double>, std::size_t)>;

  template <class F>
  explicit CountingResidual(F f) : f_(adapt(std::move(f))), calls_(std::make_shared<std::vector<std::vector<double>>>()) {}

  Result operator()(std::span<const double> x) const {
    const std::size_t index = calls_->size();
    calls_->emplace_back(x.begin(), x.end());
    return f_(x, index);
  }

  const std::vector<std::vector<double>>& calls() const noexcept { return *calls_; }
  std::size_t count() const noexcept { return calls_->size(); }
  void reset() const { calls_->clear(); }

 private:
  template <class F>
  static Indexed adapt(F f) {
    if constexpr (std::is_invocable_v<F&, std::span<const double>, std::size_t>) {
      return [f = std::move(f)](std::span<const double> x, std::size_t i) mutable -> Result { return f(x, i); };
    } else {
      return [f = std::move(f)](std::span<const double> x, std::size_t) mutable -> Result { return f(x); };
    }
  }

  Indexed f_;
  std::shared_ptr<std::vector<std::vector<double>>> calls_;
};

}  // namespace quorvel::testing
