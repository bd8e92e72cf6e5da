-- A tight loop of int arithmetic; the sum wraps like a 32-bit int would not,
-- so it is kept small with a mask.
local s = 0
for i = 0, 59999999 do
  s = (s + i * 3) & 0xFFFFF
end
print(s)
