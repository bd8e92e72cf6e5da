-- Three coroutines in a ring, each resumed after the one before it.
local rounds = 1000000
local count = 0
local function follower(step)
  return coroutine.create(function()
    for i = 0, rounds - 1 do
      coroutine.yield()
      count = (count * 3 + step + i) % 16777216
    end
  end)
end
local a, b, c = follower(1), follower(2), follower(3)
coroutine.resume(a)
coroutine.resume(b)
coroutine.resume(c)
while coroutine.status(c) ~= "dead" do
  coroutine.resume(a)
  coroutine.resume(b)
  coroutine.resume(c)
end
print(count)
