"""One model of every member of the thermal model set, and the quantity names each accepts.

Volumes in J/bar (MgO: V0 = 1.1248), pressures in GPa, temperatures in K.
A member is named by a short code; FAMILIES says which codes accept which
names. Codes: MGD, MGE, APL (Mie-Grueneisen family), D06, DO07, LIN, DQ,
DAH, LOG, SOT, HP, TMT, MOG, TRS.
"""

R = 8.31446261815324
V0 = 1.1248
TR = 300.0
THETA0 = 773.0
GAMMA0 = 1.5
Q = 1.5
N = 2.0

# The fifteen factories, in the order of the class's method table.
FACTORIES = [
    "debye_anharmonic_helmholtz",
    "debye_quadratic_thermal_pressure",
    "mie_gruneisen_debye",
    "mie_gruneisen_einstein",
    "asymptotic_power_law_mie_gruneisen_debye",
    "dewaele_2006",
    "linear_thermal_pressure",
    "log_volume_thermal_pressure",
    "second_order_taylor_thermal_pressure",
    "thermal_reference_state",
    "thermal_modified_tait",
    "holland_powell_thermal_pressure",
    "dorogokupets_oganov_2007",
    "multi_oscillator_gruneisen",
    "sokolova2016",
]

DO07_ARGS = (298.15, 700.0, 1.5, 1.5, 350.0, 2.5, 1.5, 500.0, 1.5, 850.0, 1.5, 1.53, 0.6, 2.5, 10.0, 3.0, 5.0, 1.0,
             20000.0, 3.0, 2.0)
MOG_ARGS = (TR, 330.0, 3.0, 560.0, 4.0, 0.1, 1.2, 12.0, 2.5, 1.1, 3.0)
MOG_KWARGS = {"beta": 0.3, "qbo": 900.0, "d": 2.0, "mb": 9.0, "qb1o": 1100.0, "d1": 3.0, "mb1": 5.0, "n": 7.0}

# code -> (factory, isothermal factory and arguments, positional arguments, keyword arguments, model_name)
BM3 = ("bm3", (V0, 160.0, 4.0))
MODELS = {
    "APL": ("asymptotic_power_law_mie_gruneisen_debye", BM3, (TR, THETA0, GAMMA0, 0.4, 2.5, N), {},
            "AsymptoticPowerLawMieGruneisenDebye"),
    "D06": ("dewaele_2006", BM3, (TR, THETA0, GAMMA0, 0.5, 2.0, 1e-5, 1.0, 1e-5, 1.0, N), {}, "Dewaele2006"),
    "DO07": ("dorogokupets_oganov_2007", BM3, DO07_ARGS, {}, "DorogokupetsOganov2007"),
    "LIN": ("linear_thermal_pressure", BM3, (TR, 0.005), {}, "LinearThermalPressure"),
    "DQ": ("debye_quadratic_thermal_pressure", BM3, (TR, THETA0, GAMMA0, Q, N, 1e-7, 1.0), {},
           "DebyeQuadraticThermalPressure"),
    "DAH": ("debye_anharmonic_helmholtz", BM3, (TR, THETA0, GAMMA0, Q, 0.02, 0.3, 2.0), {}, "DebyeAnharmonicHelmholtz"),
    "LOG": ("log_volume_thermal_pressure", BM3, (TR, 0.006, -0.01), {}, "LogVolumeThermalPressure"),
    "SOT": ("second_order_taylor_thermal_pressure", BM3, (TR, 0.0, 0.1, 2.0, 0.005, 5.0, 1e-7, 0.01), {},
            "SecondOrderTaylorThermalPressure"),
    "MGD": ("mie_gruneisen_debye", BM3, (TR, THETA0, GAMMA0, Q, N), {}, "MieGruneisenDebye"),
    "MGE": ("mie_gruneisen_einstein", BM3, (TR, THETA0, GAMMA0, Q, N), {}, "MieGruneisenEinstein"),
    "HP": ("holland_powell_thermal_pressure", BM3, (TR, 510.0, 3.1e-5, N), {}, "HollandPowellThermalPressure"),
    "TMT": ("thermal_modified_tait", ("modified_tait", (V0, 160.0, 4.0, -0.025)), (TR, 510.0, 3.1e-5, N), {},
            "ThermalModifiedTait"),
    "MOG": ("multi_oscillator_gruneisen", BM3, MOG_ARGS, MOG_KWARGS, "MultiOscillatorGruneisenThermalEOS"),
    "TRS": ("thermal_reference_state", BM3, (TR, 3e-5, -0.02), {}, "ThermalReferenceStateEOS"),
}
CODES = list(MODELS)

# Every quantity name, by family, with the members that accept the family.
ALL_CODES = {"MGD", "MGE", "APL", "D06", "DO07", "LIN", "DQ", "DAH", "LOG", "SOT", "HP", "TMT", "MOG", "TRS"}
FAMILIES = [
    (["pressure", "volume", "temperature", "bulk_modulus", "isothermal_compressibility", "thermal_expansivity",
      "thermal_pressure", "thermal_pressure_increment"], ALL_CODES),
    (["molar_heat_capacity_v", "heat_capacity_v", "molar_heat_capacity_p", "heat_capacity_p",
      "adiabatic_bulk_modulus"], {"MGD", "MGE", "APL", "DO07", "DAH", "HP", "TMT"}),
    (["gruneisen_parameter"], {"MGD", "MGE", "APL", "D06", "DO07", "DAH", "HP", "TMT"}),
    (["thermal_energy", "thermal_internal_energy", "thermal_entropy", "thermal_enthalpy",
      "thermal_gibbs_free_energy"], {"MGD", "MGE", "APL", "DO07"}),
    (["thermal_helmholtz_free_energy"], {"MGD", "MGE", "APL", "DO07", "DAH"}),
    (["vibrational_pressure"], {"MGD", "MGE", "APL"}),
    (["characteristic_temperature"], {"MGD", "MGE", "APL", "D06"}),
    (["anharmonic_pressure_increment", "electronic_pressure_increment", "vibrational_pressure_increment"], {"D06"}),
    (["absolute_thermal_pressure"], {"DO07"}),
    (["entropy", "internal_energy", "helmholtz_free_energy"], {"DAH"}),
]
ALL_NAMES = [name for names, _ in FAMILIES for name in names]
ALIASES = [("molar_heat_capacity_v", "heat_capacity_v"), ("molar_heat_capacity_p", "heat_capacity_p"),
           ("thermal_energy", "thermal_internal_energy")]
# Texts no member accepts.
FOREIGN_NAMES = ["Pressure", "pressure ", " pressure", "", "heat_capacity", "PRESSURE", "pressure\x00",
                 "thermal_energy2", "gruneisen", "bulk-modulus"]


def accepted(code):
    return [name for names, codes in FAMILIES if code in codes for name in names]


def refused(code):
    return [name for name in ALL_NAMES if name not in accepted(code)] + FOREIGN_NAMES


def build(code, **overrides):
    from quorvel._engine import RtEos, ThermalEos

    factory, (rt_factory, rt_args), args, kwargs, _ = MODELS[code]
    kwargs = dict(kwargs, **overrides)
    return getattr(ThermalEos, factory)(getattr(RtEos, rt_factory)(*rt_args), *args, **kwargs)
