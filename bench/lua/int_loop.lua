-- A tight loop of int arithmetic; the sum is kept small with a remainder so
-- it never leaves the 32-bit range of GM ints.
local s = 0
for i = 0, 59999999 do
  s = (s + i * 3) % 1048576
end
print(s)
