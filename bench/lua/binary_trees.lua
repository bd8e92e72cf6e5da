-- Allocation and collection: build and check many small binary trees.
local function make(d)
  if d == 0 then return {} end
  return {left = make(d - 1), right = make(d - 1)}
end
local function check(t)
  if t.left then return 1 + check(t.left) + check(t.right) end
  return 1
end
local total = 0
local long = make(14)
for d = 4, 14, 2 do
  local iters = 1
  for k = 1, 14 - d + 4 do iters = iters * 2 end
  for i = 1, iters do total = total + check(make(d)) end
end
total = total + check(long)
print(total)
