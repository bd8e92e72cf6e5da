-- Objects with methods: a counter object and calls through it.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({n = 0}, Counter) end
function Counter:add(k) self.n = (self.n + k) % 16777216 end
local c = Counter.new()
for i = 0, 14999999 do c:add(i) end
print(c.n)
