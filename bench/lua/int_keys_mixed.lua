-- Dense and sparse int keys in one table.
local n = 100000
local t = {}
for i = 0, n - 1 do t[i] = i; t[i * 7919 + 1000003] = i + 1 end
local s = 0
for round = 1, 30 do
  for i = 0, n - 1 do
    s = (s + t[i] + t[i * 7919 + 1000003]) % 16777216
    t[i] = t[i] + 1
  end
end
print(s)
