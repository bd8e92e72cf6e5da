-- Two cooperative threads taking turns, each counting once per turn.
local rounds = 1500000
local count = 0
local function worker()
  for i = 1, rounds do
    count = count + 1
    coroutine.yield()
  end
end
local a, b = coroutine.create(worker), coroutine.create(worker)
while coroutine.status(b) ~= "dead" do
  coroutine.resume(a)
  coroutine.resume(b)
end
print(count)
