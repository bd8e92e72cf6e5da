-- Creating 10000 coroutines: half wait for a value of their own, half wait
-- forever. Then 1000 rounds each wake one waiting coroutine.
local n = 10000
local total = 0
local function worker(k)
  total = (total + k % 7) % 16777216
  local r = coroutine.yield()
  total = (total + r) % 16777216
end
local threads = {}
for i = 0, n - 1 do
  local co = coroutine.create(worker)
  threads[i] = co
end
for i = 0, n - 1 do coroutine.resume(threads[i], i) end
local step = math.floor(n / 1000)
for i = 0, n - 1, step do
  coroutine.resume(threads[i], i)
end
print(total)
