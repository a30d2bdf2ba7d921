// The closed set of thermal models selectable at run time.
//
// The core knows each model and its operations but no quantity names; this
// header lists the members of the set and, for each, the data the module
// needs: its number (the position of its display name in the table below)
// and the quantity tables it accepts (thermal_quantities.hpp). Nothing here
// branches on the model: every operation is one std::visit onto the concrete
// model, and a model that answers a common quantity its own way (a thermal
// pressure increment measured from Tr, its own temperature search...) does so
// through its member, found by the generic operations of
// thermal/thermal_eos.hpp.
//
// Adding a member: its type to ThermalModelVariant, in the order of the name
// table; a ThermalVariant specialisation with its number and tables; a
// factory in thermal_eos.cpp. The rebuilding of a model from named
// parameters belongs beside this class, with each member's parameter names
// kept as one more table of its ThermalVariant.
#pragma once

#include <nanobind/nanobind.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "error/eos_error.hpp"
#include "lib/errors.hpp"
#include "lib/rt_model.hpp"
#include "lib/thermal_quantities.hpp"
#include "thermal/asymptotic_power_law_mie_gruneisen_debye.hpp"
#include "thermal/debye_anharmonic_helmholtz.hpp"
#include "thermal/mie_gruneisen.hpp"
#include "thermal/multi_oscillator_gruneisen.hpp"
#include "thermal/thermal_eos.hpp"

namespace quorvel::py {

// UnsupportedOperationError "quantity '<name>' is unavailable for this
// thermal model", the name inserted unchanged.
nb::object unsupported_quantity_error(std::string_view name);

[[noreturn]] void raise(const UnsupportedQuantity& error);
[[noreturn]] void raise(const ThermalEvaluationError& error);

// ---------------------------------------------------------------------------
// Members of the set.

// Display names, in the order of the set.
inline constexpr std::string_view kThermalModelNames[] = {
    "AsymptoticPowerLawMieGruneisenDebye",  // 0
    "Dewaele2006",                          // 1
    "DorogokupetsOganov2007",               // 2
    "LinearThermalPressure",                // 3
    "DebyeQuadraticThermalPressure",        // 4
    "DebyeAnharmonicHelmholtz",             // 5
    "LogVolumeThermalPressure",             // 6
    "SecondOrderTaylorThermalPressure",     // 7
    "MieGruneisenDebye",                    // 8
    "MieGruneisenEinstein",                 // 9
    "HollandPowellThermalPressure",         // 10
    "ThermalModifiedTait",                  // 11
    "MultiOscillatorGruneisenThermalEOS",   // 12
    "ThermalReferenceStateEOS",             // 13
};

// The Debye and Einstein forms of MieGruneisen are two members of the set
// (each with its own name and parameters) over one core model. Built only
// from a model of that form.
template <MieGruneisenForm Form>
class MieGruneisenOfForm : public MieGruneisen<RtModel> {
 public:
  explicit MieGruneisenOfForm(MieGruneisen<RtModel> model) noexcept : MieGruneisen<RtModel>(std::move(model)) {}
};

using AsymptoticPowerLawModel = AsymptoticPowerLawMieGruneisenDebye<RtModel>;
using DebyeAnharmonicHelmholtzModel = DebyeAnharmonicHelmholtz<RtModel>;
using MieGruneisenDebyeModel = MieGruneisenOfForm<MieGruneisenForm::Debye>;
using MieGruneisenEinsteinModel = MieGruneisenOfForm<MieGruneisenForm::Einstein>;
using MultiOscillatorModel = MultiOscillatorGruneisen<RtModel>;

// The quasi-harmonic Mie–Grüneisen family (Debye, Einstein, asymptotic
// power-law Debye) answers every family of names but the free energies.
template <class M>
inline constexpr QuantityTable<M> kMieGruneisenFamilyTables[] = {
    kCommonQuantities<M>, kCaloricQuantities<M>,           kGruneisenQuantity<M>,
    kEnergyQuantities<M>, kHelmholtzQuantity<M>,           kVibrationalPressureQuantity<M>,
    kCharacteristicTemperatureQuantity<M>,
};

template <class M>
inline constexpr QuantityTable<M> kCommonTablesOnly[] = {kCommonQuantities<M>};

template <>
struct ThermalVariant<AsymptoticPowerLawModel> {
  static constexpr std::size_t number = 0;
  static constexpr std::span<const QuantityTable<AsymptoticPowerLawModel>> tables =
      kMieGruneisenFamilyTables<AsymptoticPowerLawModel>;
};

template <>
struct ThermalVariant<DebyeAnharmonicHelmholtzModel> {
  using M = DebyeAnharmonicHelmholtzModel;
  static constexpr std::size_t number = 5;
  static constexpr QuantityTable<M> table_list[] = {kCommonQuantities<M>, kCaloricQuantities<M>,
                                                    kGruneisenQuantity<M>, kHelmholtzQuantity<M>,
                                                    kFreeEnergyQuantities<M>};
  static constexpr std::span<const QuantityTable<M>> tables = table_list;
};

template <>
struct ThermalVariant<MieGruneisenDebyeModel> {
  static constexpr std::size_t number = 8;
  static constexpr std::span<const QuantityTable<MieGruneisenDebyeModel>> tables =
      kMieGruneisenFamilyTables<MieGruneisenDebyeModel>;
};

template <>
struct ThermalVariant<MieGruneisenEinsteinModel> {
  static constexpr std::size_t number = 9;
  static constexpr std::span<const QuantityTable<MieGruneisenEinsteinModel>> tables =
      kMieGruneisenFamilyTables<MieGruneisenEinsteinModel>;
};

template <>
struct ThermalVariant<MultiOscillatorModel> {
  static constexpr std::size_t number = 12;
  static constexpr std::span<const QuantityTable<MultiOscillatorModel>> tables =
      kCommonTablesOnly<MultiOscillatorModel>;
};

// ---------------------------------------------------------------------------
// The model set.

using ThermalModelVariant = std::variant<AsymptoticPowerLawModel,        // 0
                                         DebyeAnharmonicHelmholtzModel,  // 5
                                         MieGruneisenDebyeModel,         // 8
                                         MieGruneisenEinsteinModel,      // 9
                                         MultiOscillatorModel>;          // 12

namespace detail {

// The members stand in the order of the name table, each with a name of its own.
template <class Variant>
struct MembersInTableOrder;
template <class... M>
struct MembersInTableOrder<std::variant<M...>> {
  static constexpr bool value = [] {
    constexpr std::array<std::size_t, sizeof...(M)> numbers{ThermalVariant<M>::number...};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] >= std::size(kThermalModelNames)) return false;
      if (i > 0 && numbers[i] <= numbers[i - 1]) return false;
    }
    return true;
  }();
};

}  // namespace detail

static_assert(detail::MembersInTableOrder<ThermalModelVariant>::value);

class ThermalModel {
 public:
  template <class M>
    requires std::is_constructible_v<ThermalModelVariant, M>
  ThermalModel(M model) noexcept : model_(std::move(model)) {}  // NOLINT: implicit by design

  // The display name of the held model ("MieGruneisenDebye", ...).
  std::string_view model_name() const noexcept {
    return std::visit(
        [](const auto& m) { return kThermalModelNames[ThermalVariant<std::decay_t<decltype(m)>>::number]; }, model_);
  }

  // The quantity `name` at (first, second), or an error value.
  ThermalResult evaluate_result(std::string_view name, double first, double second) const noexcept {
    return std::visit([&](const auto& m) { return evaluate_quantity(m, name, first, second); }, model_);
  }
  // The same, failures raised as Python exceptions.
  double evaluate(std::string_view name, double first, double second) const {
    return value_or_raise(evaluate_result(name, first, second));
  }

  // Volume at which P(V, T) - f_dac·ΔP_th(V, T) equals cold_pressure.
  EosResult volume_with_dac_confinement_result(double cold_pressure, double temperature,
                                               double f_dac) const noexcept {
    return std::visit(
        [&](const auto& m) { return thermal::volume_with_dac_confinement(m, cold_pressure, temperature, f_dac); },
        model_);
  }
  double volume_with_dac_confinement(double cold_pressure, double temperature, double f_dac) const {
    return value_or_raise(volume_with_dac_confinement_result(cold_pressure, temperature, f_dac));
  }

  // Total pressure P_iso(V) + P_th(V, T); errors are returned, not raised.
  EosResult pressure(double volume, double temperature) const noexcept {
    return std::visit([&](const auto& m) { return thermal::pressure(m, volume, temperature); }, model_);
  }

  const ThermalModelVariant& variant() const noexcept { return model_; }
  template <class M>
  const M* get_if() const noexcept {
    return std::get_if<M>(&model_);
  }

 private:
  ThermalModelVariant model_;
};

}  // namespace quorvel::py
