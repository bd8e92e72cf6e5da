-- 2D particle update: positions and velocities as {x=, y=} tables.
-- Every number stays a short binary fraction, so single and double
-- precision give the same checksum.
local n = 1000
local ps = {}
for i = 0, n - 1 do
  ps[i] = {pos = {x = i * 0.5, y = 0.0}, vel = {x = 1.0, y = (i % 7) * 0.25}}
end
local g = {x = 0.0, y = -0.0078125}
local dt = 0.5
for step = 1, 2000 do
  for i = 0, n - 1 do
    local p = ps[i]
    local v = p.vel
    v = {x = v.x + g.x * dt, y = v.y + g.y * dt}
    p.vel = v
    local q = p.pos
    p.pos = {x = q.x + v.x * dt, y = q.y + v.y * dt}
  end
end
local function trunc(x) if x >= 0 then return math.floor(x) else return math.ceil(x) end end
local s = 0
for i = 0, n - 1 do s = s + trunc(ps[i].pos.x + ps[i].pos.y) end
print(s)
