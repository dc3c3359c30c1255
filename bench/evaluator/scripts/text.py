t = ''
i = 0
while i < 200000:
    t = t + 'x'
    i = i + 1
print(len(t))
