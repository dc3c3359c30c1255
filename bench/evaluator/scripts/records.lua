local r, i = {a = 0, b = 0}, 0
while i < 300000 do r.a = r.a + 1; r.b = r.b + 2; i = i + 1 end
print(r.a, r.b)
