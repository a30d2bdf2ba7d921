"""``python -m quorvel``: the same command line as the ``quorvel`` console script."""

from quorvel.cli import console_main

if __name__ == "__main__":
    console_main()
