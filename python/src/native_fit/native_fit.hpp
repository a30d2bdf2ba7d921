// Python functions fit_rt_eos_native and fit_thermal_eos_native.
//
// Every argument is copied while the interpreter is attached (arrays into
// vectors, the model out of its Python object); the whole fit then runs on
// the calling thread detached from the interpreter, rebuilding the model from
// the named parameters at every residual evaluation. The result is a
// LeastSquaresResult whose solution, residuals and Jacobian cover the model
// parameters followed by the latent coordinates, with the predicted
// pressures and the k x k profiled parameter covariance stored.
#pragma once

#include <nanobind/nanobind.h>

namespace quorvel::py {

// Registers fit_rt_eos_native.
void export_fit_rt_eos_native(nanobind::module_& m);
// Registers fit_thermal_eos_native.
void export_fit_thermal_eos_native(nanobind::module_& m);

}  // namespace quorvel::py
