local t, i = '', 0
while i < 200000 do t = t .. 'x'; i = i + 1 end
print(#t)
