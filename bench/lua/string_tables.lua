-- Tables keyed by strings made once, then read and written many times.
local keys = {}
for i = 0, 999 do keys[i] = "key" .. i end
local t = {}
local s = 0
for round = 0, 19999 do
  for i = 0, 999 do
    local k = keys[i]
    t[k] = (t[k] or 0) + i
  end
end
for i = 0, 999 do s = (s + t[keys[i]]) % 16777216 end
print(s)
