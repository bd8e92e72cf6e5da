-- Building strings by concatenation (each result is a new interned string).
local total = 0
for round = 0, 19999 do
  local s = ""
  for i = 0, 99 do s = s .. "x" .. i end
  total = (total + #s) % 16777216
end
print(total)
