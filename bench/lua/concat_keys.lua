-- Keys made by concatenation ("name_" .. i .. "_" .. j) stored in one table,
-- then read back.
local t = {}
local total = 0
for i = 0, 599 do
  for j = 0, 499 do t["name_" .. i .. "_" .. j] = i + j end
end
for i = 0, 599 do
  for j = 0, 499 do total = (total + t["name_" .. i .. "_" .. j] * 3 + j) % 16777216 end
end
print(total)
