l = []
i = 0
while i < 100000:
    i = i + 1
    l.append(i)
s = 0
i = 0
while i < len(l):
    s = s + l[i]
    i = i + 1
print(s)
