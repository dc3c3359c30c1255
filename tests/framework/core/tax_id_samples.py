#!/usr/bin/python3
"""Spanish tax identifiers made and judged by python-stdnum, an
implementation independent of ours, for TaxIdTest.

Prints one line per identifier: kind, identifier, and 1 or 0 for what
stdnum's NIF check says. For every kind it makes identifiers with the
right control and the same identifiers with a wrong one. The seed is
fixed, so every run prints the same lines.

    tax_id_samples.py [count per kind]
"""
import random
import sys

from stdnum.es import cif, dni, nie, nif

ORGANISATIONS = "ABCDEFGHJNPQRSUVW"


def digits(rng, n):
    return "".join(rng.choice("0123456789") for _ in range(n))


def wrong(control, choices):
    return next(c for c in choices if c != control)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    rng = random.Random(1506)
    letters = "TRWAGMYFPDXBNJZSQVHLCKE"
    for _ in range(count):
        body = digits(rng, 8)
        emit("DNI", body, dni.calc_check_digit(body), letters)
        for kind in "XYZ":
            body = kind + digits(rng, 7)
            emit("NIE " + kind, body, nie.calc_check_digit(body), letters)
        for kind in "KLM":
            body = kind + digits(rng, 7)
            emit("NIF " + kind, body, dni.calc_check_digit(body[1:]), letters)
        for kind in ORGANISATIONS:
            body = kind + digits(rng, 7)
            checks = cif.calc_check_digits(body)
            emit("CIF %s digit" % kind, body, checks[0], "0123456789")
            emit("CIF %s letter" % kind, body, checks[1], "ABCDEFGHIJ")


def emit(kind, body, control, choices):
    for label, number in ((kind, body + control), (kind + " wrong", body + wrong(control, choices))):
        print("%s\t%s\t%d" % (label, number, nif.is_valid(number)))


if __name__ == "__main__":
    main()
