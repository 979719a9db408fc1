-- Global-heavy code in a state holding about ninety global functions named the way a
-- compatibility layer names them (long, sharing prefixes), plus global counters: the cost of a
-- global lookup must not depend on which names are present.
local areas = {"Graphics", "Audio", "Input"}
local verbs = {"Get", "Set", "Is", "Has", "Add", "Remove"}
local nouns = {"Item", "Player", "Sprite", "Sound", "Window"}
local names, defs = {}, {}
for _, a in ipairs(areas) do
  for _, v in ipairs(verbs) do
    for _, n in ipairs(nouns) do
      local name = "CompatLayer_" .. a .. "_" .. v .. n .. "Value"
      table.insert(names, name)
      table.insert(defs, "function " .. name .. "(x) return x + " .. string.len(n) .. " end")
    end
  end
end
loadstring(table.concat(defs, "\n"))()
-- A loop body that calls each function once, reading and writing a global between calls.
local body = {"Counter = 0 Calls = 0 for i = 1, 20000 do"}
for _, name in ipairs(names) do
  table.insert(body, "Counter = " .. name .. "(Counter) - " .. name .. "(0) Calls = Calls + 1")
end
table.insert(body, "end")
loadstring(table.concat(body, "\n"))()
-- Lookups by computed name go through the string table as well.
local found = 0
for i = 1, 200 do
  for _, name in ipairs(names) do
    if _G[name] then found = found + 1 end
  end
end
print(Counter, Calls, found)
