// Checks shared by the models that supply thermal_pressure_isochore: the
// function object answers exactly as thermal_pressure does, values and
// errors, whatever the order of the temperatures it is asked for, and the
// temperature search over it returns what a search over thermal_pressure
// itself returns.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

#include "root/root_solvers.hpp"
#include "thermal/thermal_eos.hpp"

namespace quorvel::testing {

inline constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <class M>
void expect_isochore_is_thermal_pressure(const M& m) {
  // Temperatures in search order and out of it, invalid ones first and last
  // (an error before the cached parts exist, and after), and extremes where
  // the energies underflow or their arguments overflow.
  const double temperatures[] = {0.0, 300.0, 1e-300, 2500.0, 5.0, -1.0, kNotANumber, 1e8, 300.0, kInfinity, 0.1};
  for (double v : {0.5, 0.9, 1.1248, 1.4, 1e-300, 0.0, -1.0, kNotANumber, kInfinity}) {
    for (int rotation = 0; rotation < 3; ++rotation) {
      auto isochore = thermal::isochore(m, v);
      for (std::size_t i = 0; i < std::size(temperatures); ++i) {
        const double t = temperatures[(i + 4 * rotation) % std::size(temperatures)];
        SCOPED_TRACE(::testing::Message() << "V = " << v << ", T = " << t);
        EXPECT_EQ(isochore(t), m.thermal_pressure(v, t));
      }
    }
  }
}

template <class M>
void expect_temperature_search_unchanged(const M& m) {
  for (double v : {0.8, 1.0, 1.1248, 1.2}) {
    for (double t : {10.0, 300.0, 1234.5, 4000.0}) {
      const EosResult p = thermal::pressure(m, v, t);
      if (!p) continue;
      SCOPED_TRACE(::testing::Message() << "V = " << v << ", T = " << t);
      const double target = *p - *m.isothermal_model().pressure(v);
      const EosResult plain = root::solve_temperature_function(
          [&m, v](double x) { return m.thermal_pressure(v, x); }, target, thermal::reference_temperature(m));
      EXPECT_EQ(thermal::temperature(m, *p, v), plain);
    }
  }
}

}  // namespace quorvel::testing
