# Text functions on short texts: padding, replacing, word splitting, upper-casing.
i = 0
n = 0
while i < 20000:
    d = chr(48 + i % 10)
    t = d.rjust(8, '0')
    r = ('uno-dos-tres-' + d).replace('-', ' ')
    w = r.strip(' ').split(' ')
    n = n + len(w)
    u = (w[2] + t).upper()
    n = n + len(u)
    i = i + 1
print(n)
