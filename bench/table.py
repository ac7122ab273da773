# The bench's tables: figures formatted, ratios, and each goal met or not.


def fmt(value, digits=1):
    return "n/a" if value is None or value != value else f"{value:.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def verdict(ok):
    return "yes" if ok else "NO"


def print_table(first, second, rows):
    """Rows of (measure, first's figure, second's figure, ratio, goal, met) under a header naming
    the two programs compared."""
    print()
    print(f"{'measure':<29} {first:>10} {second:>10} {'ratio':>6}  {'goal':<18} met")
    for name, a, b, r, goal, met in rows:
        print(f"{name:<29} {a:>10} {b:>10} {fmt(r, 2):>6}  {goal:<18} {verdict(met)}")
