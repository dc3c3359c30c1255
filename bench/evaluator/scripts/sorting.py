l = []
x = 12345
i = 0
while i < 100000:
    x = (x * 16807) % 2147483647
    l.append(x)
    i = i + 1
l.sort()
bad = 0
i = 0
while i < len(l) - 1:
    if l[i] > l[i + 1]:
        bad = bad + 1
    i = i + 1
print(len(l), bad)
