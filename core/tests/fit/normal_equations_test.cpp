/*
 * Checks assembly of the weighted normal equations and the damped step solve, in dense and
 * structured form. make_normal_system returns a DenseNormalSystem when no layout is given and a
 * StructuredNormalSystem otherwise. normal_equations_for_layout fills that system and the gradient
 * from a Jacobian, residuals and weights, hold_variables may then freeze entries, and
 * solve_normal_step computes the step. The structured results are compared with a dense system
 * assembled from expand_structured_jacobian of the same compact Jacobian.
 */
#include "fit/normal_equations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/structured_layout.hpp"

namespace quorvel::fit {
namespace {

using Vector = std::vector<double>;

// A compact structured Jacobian with G globals, P points, L latent
// coordinates, with residuals and weights; deterministic and well mixed.
struct StructuredFixture {
  StructuredLayout layout;
  Vector jac, f, w;
  StructuredFixture(std::size_t G, std::size_t P, std::size_t L) : layout{G, P, L} {
    // Compact rows are G + L wide: G global columns, then L latent columns shared by all points.
    const std::size_t m = P * (L + 1), width = G + L;
    for (std::size_t r = 0; r < m; ++r) {
      // Adds 2 to latent column r / P in row r. Rows form blocks of P, and the last block (r / P
      // == L) gets nothing because G + L is past the width.
      for (std::size_t c = 0; c < width; ++c) jac.push_back(std::sin(1.3 * r + 0.7 * c + 0.1 * r * c) + (c == G + r / P ? 2.0 : 0.0));
      f.push_back(std::cos(0.9 * r) * 0.5);
      // Weights fall from 1 at r = 0 toward 0.5, and all of them are positive.
      w.push_back(0.5 + 0.5 / (1.0 + r));
    }
  }
  std::size_t m() const { return layout.point_count * (layout.latent_coordinate_count + 1); }
  // The layouts used here are small, so the optional count is always present.
  std::size_t n() const { return *parameter_count(layout); }
};

TEST(NormalEquations, DenseIsWeightedJtJAndGradient) {
  const Vector jac{1, 2, 3, 4, 5, 6};  // 3 x 2
  const Vector f{1, -1, 2}, w{1, 0.5, 2};
  NormalSystem system = make_normal_system(2, std::nullopt);
  Vector g(2);
  normal_equations_for_layout(jac, f, w, 3, system, g);
  const auto& h = std::get<DenseNormalSystem>(system).matrix;
  // Full symmetric n x n, row-major: H00 = 1 + 0.5 * 9 + 2 * 25 = 55.5.
  EXPECT_EQ(h, (Vector{1 + 0.5 * 9 + 2 * 25, 2 + 0.5 * 12 + 2 * 30, 2 + 0.5 * 12 + 2 * 30, 4 + 0.5 * 16 + 2 * 36}));
  // The gradient is J^T W f without a sign change, e.g. g0 = 1 - 1.5 + 20 = 19.5; the step later
  // solves with -g.
  EXPECT_EQ(g, (Vector{1 - 0.5 * 3 + 2 * 2 * 5, 2 - 0.5 * 4 + 2 * 2 * 6}));
}

TEST(NormalEquations, StructuredBlocksAreTheDenseMatrixEntries) {
  const StructuredFixture s(2, 4, 2);
  NormalSystem structured = make_normal_system(s.n(), s.layout);
  Vector gs(s.n());
  normal_equations_for_layout(s.jac, s.f, s.w, s.m(), structured, gs);
  NormalSystem dense = make_normal_system(s.n(), std::nullopt);
  Vector gd(s.n());
  normal_equations_for_layout(expand_structured_jacobian(s.jac, s.layout), s.f, s.w, s.m(), dense, gd);
  for (std::size_t i = 0; i < s.n(); ++i) EXPECT_NEAR(gs[i], gd[i], 1e-13);
  const auto& h = std::get<DenseNormalSystem>(dense).matrix;
  const auto& b = std::get<StructuredNormalSystem>(structured);
  const std::size_t n = s.n(), G = 2, L = 2;
  // global_block is G x G row-major and must equal the top-left corner of H.
  for (std::size_t j = 0; j < G; ++j)
    for (std::size_t k = 0; k < G; ++k) EXPECT_NEAR(b.global_block[j * G + k], h[j * n + k], 1e-13);
  for (std::size_t p = 0; p < 4; ++p)
    for (std::size_t a = 0; a < L; ++a) {
      for (std::size_t j = 0; j < G; ++j)
        EXPECT_NEAR(b.cross_blocks[(p * G + j) * L + a], h[j * n + latent_index(s.layout, a, p)], 1e-13);
      for (std::size_t c = 0; c < L; ++c)
        EXPECT_NEAR(b.latent_blocks[(p * L + a) * L + c], h[latent_index(s.layout, a, p) * n + latent_index(s.layout, c, p)], 1e-13);
    }
}

TEST(NormalStep, StructuredAndDenseStepsAgree) {
  for (const StructuredLayout& shape : {StructuredLayout{1, 3, 1}, StructuredLayout{2, 4, 2}, StructuredLayout{3, 5, 1}}) {
    const StructuredFixture s(shape.global_parameter_count, shape.point_count, shape.latent_coordinate_count);
    NormalSystem structured = make_normal_system(s.n(), s.layout);
    NormalSystem dense = make_normal_system(s.n(), std::nullopt);
    Vector gs(s.n()), gd(s.n());
    normal_equations_for_layout(s.jac, s.f, s.w, s.m(), structured, gs);
    normal_equations_for_layout(expand_structured_jacobian(s.jac, s.layout), s.f, s.w, s.m(), dense, gd);
    // Includes lambda = 0, where no damping is added and the undamped systems must still solve.
    for (double lambda : {0.0, 1e-3, 10.0}) {
      auto a = solve_normal_step(structured, gs, lambda);
      auto b = solve_normal_step(dense, gd, lambda);
      ASSERT_TRUE(a && b);
      for (std::size_t i = 0; i < s.n(); ++i)
        EXPECT_NEAR((*a)[i], (*b)[i], 1e-10 * std::max(1.0, std::fabs((*b)[i]))) << "lambda " << lambda << " i " << i;
    }
  }
}

// The damped matrix is H + lambda diag(|H_jj|, or 1 where H_jj = 0).
TEST(NormalStep, DampingScalesTheDiagonal) {
  // H = diag(4, 0) with n = 2.
  DenseNormalSystem h{{4, 0, 0, 0}, 2};
  const Vector g{8, 3};
  auto s = solve_normal_step(NormalSystem(h), g, 0.5);
  ASSERT_TRUE(s);
  // Damped diagonal 4 + 0.5 * 4 = 6, so the step is -8/6.
  EXPECT_DOUBLE_EQ((*s)[0], -8.0 / (4 + 0.5 * 4));
  // H11 = 0 falls back to 1, so the diagonal is 0.5 and the step is -6.
  EXPECT_DOUBLE_EQ((*s)[1], -3.0 / (0 + 0.5 * 1));
  // Undamped, the zero row is singular.
  auto singular = solve_normal_step(NormalSystem(h), g, 0.0);
  ASSERT_FALSE(singular);
  // The zero pivot is reported as SingularSystem instead of giving an infinite step.
  EXPECT_TRUE(singular.error().is<FitError::SingularSystem>());
}

// Holding variables solves the reduced system and leaves them in place, in
// the dense and the structured form alike.
TEST(NormalStep, HeldVariablesStayAndTheOthersSolveTheReducedSystem) {
  const StructuredFixture s(2, 3, 2);
  const std::size_t n = s.n();
  NormalSystem structured = make_normal_system(n, s.layout);
  NormalSystem dense = make_normal_system(n, std::nullopt);
  Vector gs(n), gd(n);
  normal_equations_for_layout(s.jac, s.f, s.w, s.m(), structured, gs);
  normal_equations_for_layout(expand_structured_jacobian(s.jac, s.layout), s.f, s.w, s.m(), dense, gd);
  const Vector h_full = std::get<DenseNormalSystem>(dense).matrix;
  const Vector g_full = gd;
  std::vector<unsigned char> held(n, 0);
  held[1] = 1;                             // a global
  held[latent_index(s.layout, 1, 2)] = 1;  // latent 1 of point 2
  // Both calls change the system and the gradient in place before the solve.
  hold_variables(structured, gs, held);
  hold_variables(dense, gd, held);
  const double lambda = 1e-3;
  auto a = solve_normal_step(structured, gs, lambda);
  auto b = solve_normal_step(dense, gd, lambda);
  ASSERT_TRUE(a && b);
  // The reduced system, solved directly.
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < n; ++i)
    if (!held[i]) free.push_back(i);
  const std::size_t k = free.size();
  Vector reduced(k * k), rhs(k);
  for (std::size_t i = 0; i < k; ++i) {
    rhs[i] = -g_full[free[i]];
    for (std::size_t j = 0; j < k; ++j) reduced[i * k + j] = h_full[free[i] * n + free[j]];
    // Same damping rule as the solver. fabs is used without the fallback to 1, which assumes these
    // diagonals are nonzero.
    reduced[i * k + i] += lambda * std::fabs(h_full[free[i] * n + free[i]]);
  }
  auto expected = solve_scaled_linear_system(reduced, rhs, k);
  ASSERT_TRUE(expected);
  for (std::size_t i = 0; i < n; ++i)
    if (held[i]) {
      // Held entries must come out exactly zero, not merely small.
      EXPECT_EQ((*a)[i], 0.0);
      EXPECT_EQ((*b)[i], 0.0);
    }
  for (std::size_t i = 0; i < k; ++i) {
    EXPECT_NEAR((*b)[free[i]], (*expected)[i], 1e-12 * std::max(1.0, std::fabs((*expected)[i])));
    // The structured solve gets a looser tolerance than the dense one.
    EXPECT_NEAR((*a)[free[i]], (*expected)[i], 1e-10 * std::max(1.0, std::fabs((*expected)[i])));
  }
}

TEST(NormalStep, SingularLatentBlockIsReported) {
  // Latent column of point 1 is zero; undamped its block is singular.
  StructuredFixture s(1, 2, 1);
  // Width 2 and P = 2, so column 1 is the latent column, and rows 1 and 3 belong to point 1 (row r
  // goes with point r % P).
  for (std::size_t k = 0; k <= 1; ++k) s.jac[(1 + 2 * k) * 2 + 1] = 0.0;
  NormalSystem system = make_normal_system(s.n(), s.layout);
  Vector g(s.n());
  normal_equations_for_layout(s.jac, s.f, s.w, s.m(), system, g);
  auto step = solve_normal_step(system, g, 0.0);
  ASSERT_FALSE(step);
  EXPECT_TRUE(step.error().is<FitError::SingularSystem>());
  // Any positive lambda puts lambda * 1 on the zero diagonal, so the same system becomes solvable.
  EXPECT_TRUE(solve_normal_step(system, g, 1e-3));
}

}  // namespace
}  // namespace quorvel::fit
