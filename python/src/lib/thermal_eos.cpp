#include "lib/thermal_eos.hpp"

#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/string_view.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "lib/array_map.hpp"
#include "lib/errors.hpp"
#include "lib/float_argument.hpp"
#include "lib/gc_slots.hpp"
#include "lib/rt_eos.hpp"

namespace quorvel::py {

namespace {

using namespace nb::literals;

// The tables are data: check at compile time what each member answers.
static_assert(accepted_names_are_unique<AsymptoticPowerLawModel>());
static_assert(accepted_names_are_unique<DebyeAnharmonicHelmholtzModel>());
static_assert(accepted_names_are_unique<MieGruneisenDebyeModel>());
static_assert(accepted_names_are_unique<MieGruneisenEinsteinModel>());
static_assert(accepted_names_are_unique<MultiOscillatorModel>());
static_assert(accepted_count<MieGruneisenDebyeModel>() == 22);
static_assert(accepted_count<AsymptoticPowerLawModel>() == 22);
static_assert(accepted_count<DebyeAnharmonicHelmholtzModel>() == 18);
static_assert(accepted_count<MultiOscillatorModel>() == 8);
static_assert(find_quantity<MieGruneisenDebyeModel>("heat_capacity_v") != nullptr);
static_assert(find_quantity<MieGruneisenDebyeModel>("Pressure") == nullptr);
static_assert(find_quantity<MieGruneisenDebyeModel>("pressure ") == nullptr);
static_assert(find_quantity<MieGruneisenDebyeModel>("") == nullptr);
static_assert(find_quantity<MieGruneisenDebyeModel>("heat_capacity") == nullptr);
static_assert(find_quantity<AsymptoticPowerLawModel>("entropy") == nullptr);
static_assert(find_quantity<DebyeAnharmonicHelmholtzModel>("entropy") != nullptr);
static_assert(find_quantity<DebyeAnharmonicHelmholtzModel>("thermal_entropy") == nullptr);
static_assert(find_quantity<MultiOscillatorModel>("gruneisen_parameter") == nullptr);

// Option texts are tested before any number, the law first.
DebyeTemperatureLaw parse_debye_temperature_law(std::string_view text) {
  const std::optional<DebyeTemperatureLaw> law = debye_temperature_law_from_name(text);
  if (!law) raise(python_validation_error(kDebyeTemperatureLawMessage));
  return *law;
}
ThermalPressureReference parse_thermal_pressure_reference(std::string_view text) {
  const std::optional<ThermalPressureReference> reference = thermal_pressure_reference_from_name(text);
  if (!reference) raise(python_validation_error(kThermalPressureReferenceMessage));
  return *reference;
}

constexpr std::string_view kAtomCountRequired = "n is required for the generic multi-oscillator model";

// The atom count of a multi-oscillator model: the argument, else the n of a
// Holzapfel isothermal model.
double multi_oscillator_atom_count(const RtModel& rt_model, std::optional<double> n) {
  if (n) return *n;
  const Holzapfel* holzapfel = rt_model.get_if<Holzapfel>();
  if (!holzapfel) raise(python_validation_error(kAtomCountRequired));
  return holzapfel->n();
}

ThermalEos make_multi_oscillator(const RtEos& rt_eos, FloatArg<"tr"> tr, FloatArg<"qe1o"> qe1o, FloatArg<"me1"> me1,
                                 FloatArg<"qe2o"> qe2o, FloatArg<"me2"> me2, FloatArg<"delta"> delta, FloatArg<"t"> t,
                                 FloatArg<"a_0"> a_0, FloatArg<"m"> m, FloatArg<"g"> g, FloatArg<"e_0"> e_0,
                                 FloatArg<"beta"> beta, FloatArg<"qbo"> qbo, FloatArg<"d"> d, FloatArg<"mb"> mb,
                                 FloatArg<"qb1o"> qb1o, FloatArg<"d1"> d1, FloatArg<"mb1"> mb1,
                                 OptionalFloatArg<"n"> n) {
  const double atom_count = multi_oscillator_atom_count(rt_eos.model, n);
  const MultiOscillatorParameters parameters{tr, qe1o, me1, qe2o, me2, delta, t, a_0, m,
                                             g,  e_0,  beta, qbo, d,   mb,  qb1o, d1, mb1};
  return ThermalEos{value_or_raise(MultiOscillatorModel::make_with_atom_count(rt_eos.model, parameters, atom_count))};
}

}  // namespace

nb::object unsupported_quantity_error(std::string_view name) {
  std::string message = "quantity '";
  message += name;
  message += "' is unavailable for this thermal model";
  return python_unsupported_error(message);
}

void raise(const UnsupportedQuantity& error) { raise(unsupported_quantity_error(error.name)); }

void raise(const ThermalEvaluationError& error) {
  std::visit([](const auto& e) { raise(e); }, error);
  std::abort();  // not reached: every alternative raises
}

void export_thermal_eos(nb::module_& m) {
  nb::class_<ThermalEos> cls(m, "ThermalEos", "Private native representation of a built-in thermal EOS.",
                          nb::type_slots(kValueTypeSlots));

  cls.def_static(
         "debye_anharmonic_helmholtz",
         [](const RtEos& rt_eos, FloatArg<"tr"> tr, FloatArg<"theta0"> theta0, FloatArg<"gamma0"> gamma0,
            FloatArg<"q"> q, FloatArg<"b1"> b1, FloatArg<"b2"> b2, FloatArg<"b3"> b3) {
           return ThermalEos{
               value_or_raise(DebyeAnharmonicHelmholtzModel::make(rt_eos.model, tr, theta0, gamma0, q, b1, b2, b3))};
         },
         "rt_eos"_a, "tr"_a, "theta0"_a, "gamma0"_a, "q"_a, "b1"_a, "b2"_a, "b3"_a,
         nb::sig("def debye_anharmonic_helmholtz(rt_eos, tr, theta0, gamma0, q, b1, b2, b3)"))
      .def_static(
          "mie_gruneisen_debye",
          [](const RtEos& rt_eos, FloatArg<"tr"> tr, FloatArg<"theta0"> theta0, FloatArg<"gamma0"> gamma0,
             FloatArg<"q"> q, FloatArg<"n"> n,
             std::string_view debye_temperature_law, std::string_view thermal_pressure_reference,
             OptionalFloatArg<"cvmax"> cvmax) {
            const DebyeTemperatureLaw law = parse_debye_temperature_law(debye_temperature_law);
            const ThermalPressureReference reference = parse_thermal_pressure_reference(thermal_pressure_reference);
            return ThermalEos{MieGruneisenDebyeModel(value_or_raise(
                MieGruneisen<RtModel>::make_debye(rt_eos.model, tr, theta0, gamma0, q, n, cvmax, law, reference)))};
          },
          "rt_eos"_a, "tr"_a, "theta0"_a, "gamma0"_a, "q"_a, "n"_a,
          "debye_temperature_law"_a = "integrated_gruneisen", "thermal_pressure_reference"_a = "reference_temperature",
          "cvmax"_a.none() = nb::none(),
          nb::sig("def mie_gruneisen_debye(rt_eos, tr, theta0, gamma0, q, n, "
                  "debye_temperature_law=\"integrated_gruneisen\", "
                  "thermal_pressure_reference=\"reference_temperature\", cvmax=None)"))
      .def_static(
          "mie_gruneisen_einstein",
          [](const RtEos& rt_eos, FloatArg<"tr"> tr, FloatArg<"theta0"> theta0, FloatArg<"gamma0"> gamma0,
             FloatArg<"q"> q, FloatArg<"n"> n) {
            return ThermalEos{MieGruneisenEinsteinModel(
                value_or_raise(MieGruneisen<RtModel>::make_einstein(rt_eos.model, tr, theta0, gamma0, q, n)))};
          },
          "rt_eos"_a, "tr"_a, "theta0"_a, "gamma0"_a, "q"_a, "n"_a,
          nb::sig("def mie_gruneisen_einstein(rt_eos, tr, theta0, gamma0, q, n)"))
      .def_static(
          "asymptotic_power_law_mie_gruneisen_debye",
          [](const RtEos& rt_eos, FloatArg<"tr"> tr, FloatArg<"theta0"> theta0, FloatArg<"gamma0"> gamma0,
             FloatArg<"a"> a, FloatArg<"b"> b, FloatArg<"n"> n) {
            return ThermalEos{value_or_raise(AsymptoticPowerLawModel::make(rt_eos.model, tr, theta0, gamma0, a, b, n))};
          },
          "rt_eos"_a, "tr"_a, "theta0"_a, "gamma0"_a, "a"_a, "b"_a, "n"_a,
          nb::sig("def asymptotic_power_law_mie_gruneisen_debye(rt_eos, tr, theta0, gamma0, a, b, n)"));

  // The multi-oscillator model under its two factory names.
  for (const char* name : {"multi_oscillator_gruneisen", "sokolova2016"}) {
    const std::string signature =
        std::string("def ") + name +
        "(rt_eos, tr, qe1o, me1, qe2o, me2, delta, t, a_0, m, g, e_0, beta=0.0, qbo=1.0, d=1.0, mb=0.0, "
        "qb1o=1.0, d1=1.0, mb1=0.0, n=None)";
    cls.def_static(name, &make_multi_oscillator, "rt_eos"_a, "tr"_a, "qe1o"_a, "me1"_a, "qe2o"_a, "me2"_a, "delta"_a,
                   "t"_a, "a_0"_a, "m"_a, "g"_a, "e_0"_a, "beta"_a = 0.0, "qbo"_a = 1.0, "d"_a = 1.0, "mb"_a = 0.0,
                   "qb1o"_a = 1.0, "d1"_a = 1.0, "mb1"_a = 0.0, "n"_a.none() = nb::none(),
                   nb::sig(signature.c_str()));
  }

  cls.def_prop_ro("model_name", [](const ThermalEos& self) { return self.model.model_name(); })
      .def(
          "evaluate_scalar",
          [](const ThermalEos& self, std::string_view quantity, FloatArg<"first"> first, FloatArg<"second"> second) {
            return self.model.evaluate(quantity, first, second);
          },
          "quantity"_a, "first"_a, "second"_a, nb::sig("def evaluate_scalar(self, quantity, first, second)"))
      .def(
          "evaluate_array",
          [](const ThermalEos& self, std::string_view quantity, const ArrayIn& first, const ArrayIn& second) {
            // One private copy of the name for the whole call; the lookup is
            // repeated per element, so an unavailable name surfaces only when
            // an element is evaluated (an empty array always succeeds).
            const std::string name(quantity);
            return map_array2(first, second, kThermalThreshold,
                              [&model = self.model, view = std::string_view(name)](double a, double b) {
                                return model.evaluate_result(view, a, b);
                              });
          },
          "quantity"_a, "first"_a.noconvert(), "second"_a.noconvert(),
          nb::sig("def evaluate_array(self, quantity, first, second)"))
      .def(
          "volume_with_dac_confinement_scalar",
          [](const ThermalEos& self, FloatArg<"cold_pressure"> cold_pressure, FloatArg<"temperature"> temperature,
             FloatArg<"f_dac"> f_dac) {
            return self.model.volume_with_dac_confinement(cold_pressure, temperature, f_dac);
          },
          "cold_pressure"_a, "temperature"_a, "f_dac"_a,
          nb::sig("def volume_with_dac_confinement_scalar(self, cold_pressure, temperature, f_dac)"))
      .def(
          "volume_with_dac_confinement_array",
          [](const ThermalEos& self, const ArrayIn& cold_pressures, const ArrayIn& temperatures,
             FloatArg<"f_dac"> f_dac_arg) {
            const double f_dac = f_dac_arg;
            return map_array2(cold_pressures, temperatures, kThermalThreshold,
                              [&model = self.model, f_dac](double p, double t) {
                                return model.volume_with_dac_confinement_result(p, t, f_dac);
                              });
          },
          "cold_pressures"_a.noconvert(), "temperatures"_a.noconvert(), "f_dac"_a,
          nb::sig("def volume_with_dac_confinement_array(self, cold_pressures, temperatures, f_dac)"))
      .def("__repr__", [](const ThermalEos& self) {
        std::string text = "ThermalEos(model_name='";
        text += self.model.model_name();
        text += "')";
        return text;
      });
}

}  // namespace quorvel::py
