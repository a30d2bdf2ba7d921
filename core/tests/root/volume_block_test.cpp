#include "root/volume_block.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "isothermal/bm2.hpp"
#include "isothermal/bm3.hpp"
#include "isothermal/bm4.hpp"
#include "isothermal/vinet.hpp"

namespace quorvel {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Runs the lock-step block over `targets` and checks it against the scalar
// search of the model's own volume: where the block claims the ordinary path,
// every lane must equal the scalar root to the bit.
template <class M>
bool block_matches_scalar(const M& model, const std::vector<double>& targets) {
  std::vector<double> out(targets.size(), -1.0);
  const bool ordinary = root::solve_volume_block([&model](double v) { return model.pressure_formula(v); },
                                                 static_cast<double>(model.v0()), targets.data(), out.data(),
                                                 targets.size());
  if (!ordinary) return false;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const EosResult scalar = model.volume(targets[i]);
    EXPECT_TRUE(scalar.has_value()) << "lane " << i << " target " << targets[i];
    if (scalar) EXPECT_EQ(out[i], *scalar) << "lane " << i << " target " << targets[i];
  }
  return true;
}

template <class M>
void expect_ordinary_blocks(const M& model, std::string_view name, double unit = 1.0) {
  SCOPED_TRACE(name);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> compressive(0.0, 300.0 * unit), tensile(-3.0 * unit, 0.0);
  // Every block length up to the full block, with compressions and expansions
  // mixed so that lanes finish after different numbers of steps.
  for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, std::size_t{255},
                        root::kVolumeBlockSize}) {
    std::vector<double> targets(n);
    for (std::size_t i = 0; i < n; ++i) targets[i] = i % 5 == 3 ? tensile(rng) : compressive(rng);
    EXPECT_TRUE(block_matches_scalar(model, targets)) << n;
  }
  // The reference pressure itself, tiny targets near it, and decades up to
  // deep compression.
  // (In pascals such tiny targets are beyond the search's reach: the scalar
  // search fails on them too.)
  std::vector<double> special = {0.0, -0.0};
  if (unit == 1.0) special.insert(special.end(), {1e-12, -1e-12, 1e-9});
  for (double p : {0.5, 1.0, 10.0, 1e3, 1e4}) special.push_back(p * unit);
  EXPECT_TRUE(block_matches_scalar(model, special));
}

TEST(VolumeBlock, EqualsTheScalarSearchToTheBit) {
  expect_ordinary_blocks(BM2::make(11.248, 160.0).value(), "BM2");
  expect_ordinary_blocks(BM3::make(11.248, 160.0, 4.0).value(), "BM3");
  // In SI units many searches stop on the absolute step floor first and
  // finish with the continuation on a relative step.
  expect_ordinary_blocks(BM3::make(1.1248e-5, 160e9, 4.0).value(), "BM3, SI units", 1e9);
  expect_ordinary_blocks(BM4::make(11.248, 160.0, 4.0, -0.025).value(), "BM4");
  expect_ordinary_blocks(Vinet::make(11.248, 160.0, 4.0).value(), "Vinet");
  expect_ordinary_blocks(Vinet::make(22.5, 37.0, 6.0).value(), "Vinet, soft");
}

TEST(VolumeBlock, DeclinesBlocksWithAnyUnordinaryLane) {
  // One lane that fails (a non-finite target, a tension the model cannot
  // reach) sends the whole block to the element-by-element path.
  const BM3 model = BM3::make(11.248, 160.0, 4.0).value();
  auto formula = [&model](double v) { return model.pressure_formula(v); };
  for (double bad : {nan, inf, -inf, -1e6}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(model.volume(bad).has_value());
    std::vector<double> targets = {1.0, 2.0, bad, 3.0};
    std::vector<double> out(targets.size());
    EXPECT_FALSE(root::solve_volume_block(formula, model.v0(), targets.data(), out.data(), targets.size()));
  }
  // Blocks longer than the lanes provided are declined, not overrun.
  std::vector<double> many(root::kVolumeBlockSize + 1, 1.0), out(many.size());
  EXPECT_FALSE(root::solve_volume_block(formula, model.v0(), many.data(), out.data(), many.size()));
}

}  // namespace
}  // namespace quorvel
