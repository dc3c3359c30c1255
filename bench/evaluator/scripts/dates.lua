-- 20 000 days from 01/01/2000: each day's text, its weekday, the first day
-- of the next month and the days to it, summed. Dates travel as
-- "dd/mm/yyyy" texts, as in the script; noon keeps daylight saving out.
local function parse(text)
    local d, m, y = text:match("^(%d+)/(%d+)/(%d+)$")
    return os.time{year = tonumber(y), month = tonumber(m), day = tonumber(d), hour = 12}
end

local function format(t)
    return os.date("%d/%m/%Y", t)
end

local function next_month(text)
    local t = os.date("*t", parse(text))
    local year, month = t.year, t.month + 1
    if month > 12 then year, month = year + 1, 1 end
    return format(os.time{year = year, month = month, day = 1, hour = 12})
end

local base = parse("01/01/2000")
local s = 0
for i = 0, 19999 do
    local d = format(base + i * 86400)
    local weekday = (os.date("*t", parse(d)).wday + 5) % 7 + 1
    local days = math.abs(math.floor((parse(next_month(d)) - parse(d)) / 86400 + 0.5))
    s = s + weekday + days
end
print(s)
