local l, x, i = {}, 12345, 0
while i < 100000 do x = (x * 16807) % 2147483647; l[#l + 1] = x; i = i + 1 end
table.sort(l)
local bad = 0
i = 1
while i < #l do if l[i] > l[i + 1] then bad = bad + 1 end; i = i + 1 end
print(#l, bad)
