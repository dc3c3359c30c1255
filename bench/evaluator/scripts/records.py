r = {'a': 0, 'b': 0}
i = 0
while i < 300000:
    r['a'] = r['a'] + 1
    r['b'] = r['b'] + 2
    i = i + 1
print(r)
