-- Tables keyed by ints: fill, read back, overwrite.
local t = {}
local n = 200000
for round = 1, 120 do
  for i = 0, n - 1 do t[i] = i + round end
end
local s = 0
for round = 1, 120 do
  for i = 0, n - 1 do s = (s + t[i]) % 16777216 end
end
print(s)
