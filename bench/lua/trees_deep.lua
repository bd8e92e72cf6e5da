-- Many short-lived small tables: binary trees up to depth 16.
local function make(d)
  if d == 0 then return {} end
  return {left = make(d - 1), right = make(d - 1)}
end
local function check(t)
  if t.left then return 1 + check(t.left) + check(t.right) end
  return 1
end
local total = 0
local long = make(16)
for d = 4, 16, 2 do
  local iters = 1
  for k = 1, 16 - d + 3 do iters = iters * 2 end
  for i = 1, iters do total = (total + check(make(d))) % 16777216 end
end
total = (total + check(long)) % 16777216
print(total)
