-- Text functions on short texts: padding, replacing, word splitting, upper-casing.
local function words(text, sep)
    local list = {}
    for w in string.gmatch(text, '[^' .. sep .. ']+') do list[#list + 1] = w end
    return list
end
local i, n = 0, 0
while i < 20000 do
    local d = string.char(48 + i % 10)
    local t = string.rep('0', 8 - #d) .. d
    local r = string.gsub('uno-dos-tres-' .. d, '%-', ' ')
    local w = words(r, ' ')
    n = n + #w
    local u = string.upper(w[3] .. t)
    n = n + #u
    i = i + 1
end
print(n)
