-- Many short-lived larger tables: 8 named fields and a list of 24 ints each.
local function makeRecord(i)
  local items = {}
  for k = 0, 23 do items[k] = i + k end
  return {id = i, x = i % 13, y = i % 17, z = i % 19, w = i % 23,
          name = "rec", kind = i % 3, items = items}
end
local function sumRecord(r)
  local s = r.id + r.x + r.y + r.z + r.w + r.kind
  local items = r.items
  for k = 0, 23 do s = s + items[k] end
  return s
end
local total = 0
local keep = {}
for i = 0, 399999 do
  local r = makeRecord(i)
  keep[i % 1000] = r
  total = (total + sumRecord(r)) % 16777216
end
print(total)
