-- Distinct strings built by concatenation and used as table keys.
local total = 0
for round = 0, 599 do
  local t = {}
  for i = 0, 1999 do t["k" .. round .. "_" .. i] = i end
  for i = 0, 1999 do
    total = (total + t["k" .. round .. "_" .. i] + round) % 16777216
  end
end
print(total)
