# 20 000 days from 01/01/2000: each day's text, its weekday, the first day
# of the next month and the days to it, summed. Dates travel as
# "dd/mm/yyyy" texts, as in the script.
from datetime import date, timedelta


def parse(text):
    d, m, y = text.split("/")
    return date(int(y), int(m), int(d))


def format(day):
    return day.strftime("%d/%m/%Y")


def next_month(text):
    day = parse(text)
    return format(date(day.year + day.month // 12, day.month % 12 + 1, 1))


base = parse("01/01/2000")
s = 0
for i in range(20000):
    d = format(base + timedelta(days=i))
    s += parse(d).isoweekday() + abs((parse(next_month(d)) - parse(d)).days)
print(s)
