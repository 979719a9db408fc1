-- Builds two chunks as text and compiles each LOADS times without running them: a program of
-- 20,000 lines of everyday code and a table constructor of 70,000 entries. LOADS is set by the
-- caller; with LOADS = 0 only the text is built, which the caller subtracts.
local lines = {}
local function add(s) lines[table.getn(lines) + 1] = s end
add("local M = {}")
for i = 1, 1000 do
  add("function M.f" .. i .. "(a, b, c)")
  add("  local x = a + b * " .. i .. " - (c or 0) / 2")
  add("  local t = {x = x, y = \"s" .. i .. "\", [1] = a, b, c}")
  add("  if x > " .. i .. " and b ~= nil then")
  add("    x = x - c / 2 + t.x * t[1]")
  add("  elseif a == \"k" .. i .. "\" or not b then")
  add("    x = t.y .. tostring(a) .. \"-\" .. " .. i)
  add("  else")
  add("    M.count = (M.count or 0) + 1")
  add("  end")
  add("  for j = 1, 10 do t[j] = j * x end")
  add("  while x > 0 and t[2] do x = x - 1 end")
  add("  local s, n = 0, 0")
  add("  for k, v in pairs(t) do s = s + 1 if type(v) == \"number\" then n = n + v end end")
  add("  local g = function(z) return z + x + s, n end")
  add("  repeat s = s - 1 until s < 3")
  add("  print(string.format(\"%d %s\", s, t.y), g(" .. i .. "))")
  add("  return g(a), t.x, s")
  add("end")
  add("M[" .. i .. "] = M.f" .. i)
end
add("return M")
local program = table.concat(lines, "\n")

local entries = {}
local kind = 0
for i = 1, 70000 do
  if kind == 0 then
    entries[i] = "k" .. i .. " = " .. i
  elseif kind == 1 then
    entries[i] = i .. ".25"
  else
    entries[i] = "\"v" .. i .. "\""
  end
  kind = kind + 1
  if kind == 3 then kind = 0 end
end
local constructor = "return {" .. table.concat(entries, ", ") .. "}"

for _ = 1, LOADS do
  assert(loadstring(program, "=program"))
  assert(loadstring(constructor, "=constructor"))
end
