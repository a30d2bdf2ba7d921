# make demo   set up everything that is missing, build, fit the quartz and MgO data (outputs in build/demo)
# make test   set up, then run every C++ and Python test
# make bench  run the benchmarks
.PHONY: demo test setup bench

setup:
	sh scripts/setup.sh

demo: setup
	sh examples/demo.sh

test:
	sh scripts/test.sh

bench: setup
	.venv/bin/python benchmarks/bench_isothermal.py
