-- Two coroutines in lock step, each handing over to the other.
local rounds = 1000000
local count = 0
local pong = coroutine.create(function()
  for i = 0, rounds - 1 do
    coroutine.yield()
    count = (count + 2) % 16777216
  end
  print(count)
end)
local ping = coroutine.create(function()
  for i = 0, rounds - 1 do
    coroutine.yield()
    count = (count + i) % 16777216
  end
end)
coroutine.resume(pong)
coroutine.resume(ping)
while coroutine.status(pong) ~= "dead" do
  coroutine.resume(pong)
  if coroutine.status(ping) ~= "dead" then coroutine.resume(ping) end
end
