local l, i = {}, 0
while i < 100000 do i = i + 1; l[#l + 1] = i end
local s = 0
i = 0
while i < #l do i = i + 1; s = s + l[i] end
print(s)
